/*
 * Checks the JSON text the command-line tool writes for accounts. AppendJsonString is run over a
 * table of strings, and each case gives the exact bytes expected. AppendAccountJson is checked for
 * its key order, for how it shows the password and for how it shows the selection. The string
 * cases cover escapes, control characters, multi-byte UTF-8, and surrogates both alone and in
 * pairs. They also cover runs longer than eight units, so that each kind of unit falls inside a
 * later block.
 */
#include "cli/AccountJson.h"

#include <gtest/gtest.h>

namespace {

struct JsonCase
{
    const char* name;
    QString text;
    std::string json;
};

// Lets gtest print the case name instead of raw bytes when it reports a parameter.
void PrintTo(const JsonCase& c, std::ostream* os)
{
    *os << c.name;
}

class JsonStringTest : public ::testing::TestWithParam<JsonCase>
{
};

TEST_P(JsonStringTest, EscapesAndEncodesAsUtf8)
{
    std::string out;
    // out starts empty, so the expected text is the whole output, surrounding quotes included.
    AppendJsonString(out, GetParam().text);
    EXPECT_EQ(out, GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(JsonCase{"plain", QStringLiteral("abc"), "\"abc\""}, JsonCase{"empty", QString(), "\"\""},
                      JsonCase{"quote and backslash", QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\""},
                      JsonCase{"line ends and tab", QStringLiteral("\r\n\t"), "\"\\r\\n\\t\""},
                      JsonCase{"other controls", QString(QChar(u'\0')) + QChar(0x1f) + QChar(0x7f),
                               "\"\\u0000\\u001f\x7f\""},
                      JsonCase{"two and three bytes", QString::fromUtf8("ž€"), "\"\xc5\xbe\xe2\x82\xac\""},
                      JsonCase{"pair of surrogates", QString::fromUtf8("🐴"), "\"\xf0\x9f\x90\xb4\""},
                      JsonCase{"lone surrogates", QString(QChar(0xD800)) + u'x' + QChar(0xDFFF), "\"\\ud800x\\udfff\""},
                      JsonCase{"high surrogate at the end", QString(u'x') + QChar(0xDBFF), "\"x\\udbff\""},
                      // Runs longer than the eight units copied at once, broken at every kind of unit.
                      JsonCase{"long plain run", QStringLiteral("0123456789abcdefghij~"), "\"0123456789abcdefghij~\""},
                      JsonCase{"quote in the second block", QStringLiteral("01234567\"9abcdefg"),
                               "\"01234567\\\"9abcdefg\""},
                      JsonCase{"backslash and control late", QStringLiteral("0123456789abcde\\\t"),
                               "\"0123456789abcde\\\\\\t\""},
                      JsonCase{"delete, two, three and four bytes in a run",
                               QString::fromUtf8("abcdefg\x7fhijklmnož€🐴0123456789"),
                               "\"abcdefg\x7fhijklmno\xc5\xbe\xe2\x82\xac\xf0\x9f\x90\xb4" "0123456789\""}));

TEST(AccountJson, KeysInOrderAndPasswordAsFlag)
{
    // The selection is true after construction, as the first expected line shows.
    TKeePass2VmrEntry account(QStringLiteral("T"));
    account.SetDescription(QStringLiteral("D"));
    account.SetNotes(QStringLiteral("N"));
    account.SetTags(QStringLiteral("G"));
    account.SetURL(QStringLiteral("U"));
    account.SetUserName(QStringLiteral("L"));
    account.SetPassword(QStringLiteral("P"));
    std::string out;
    // With the third argument true, the password text itself is written ("P").
    AppendAccountJson(out, account, true);
    account.SetSelected(false);
    // With false, only whether a password is set is written: true here, and false after it is
    // cleared below.
    AppendAccountJson(out, account, false);
    account.SetPassword(QString());
    AppendAccountJson(out, account, false);
    // fields is the prefix shared by every line; each call appends one object ending in a newline,
    // so three lines follow.
    const std::string fields = "{\"title\":\"T\",\"description\":\"D\",\"notes\":\"N\",\"tags\":\"G\",\"url\":\"U\","
                               "\"username\":\"L\",\"password\":";
    EXPECT_EQ(out, fields + "\"P\",\"selected\":true}\n" + fields + "true,\"selected\":false}\n" + fields +
                       "false,\"selected\":false}\n");
}

} // namespace
