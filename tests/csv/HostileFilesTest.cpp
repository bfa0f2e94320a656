/*
 * Feeds malformed or unusual files through LoadCsvAccounts. Each must either load a given number
 * of accounts or throw an Exception whose Message is the exact text the user sees. The table
 * covers broken quoting, bad byte sequences in UTF-8 and UTF-16, marks under the wrong code page,
 * odd line ends and empty inputs. A separate test loads a line of ten mebibytes. Column A is the
 * name and column B the password throughout.
 */
#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

namespace {

// A hostile file either loads into the given number of accounts or fails with
// exactly the message the user would see.
struct HostileCase
{
    const char* name;
    QByteArray bytes;
    TCodePage codePage;
    // accounts is checked only when message is null.
    int accounts;        // when it loads
    const char* message; // when it fails, else nullptr
};

void PrintTo(const HostileCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostileFileTest : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(HostileFileTest, LoadsOrFailsWithTheSystemsMessage)
{
    const HostileCase& c = GetParam();
    // Sets the ANSI locale for the length of each case, so the cpDefault cases decode under a
    // known setting.
    const TScopedAnsiLocale locale("en_US.UTF-8");
    TCsvTestDir dir;
    TCsvParamRec params;
    params.Separator = u',';
    params.CodePage = c.codePage;
    params.LastRow = TCsvParamRec::kLastRowEnd;
    params.Cols.NameClm = u'A';
    params.Cols.PasswordClm = u'B';
    TAccountList accounts;
    // A case that loads must have no message. A case that throws must have one, and then only the
    // message text is compared.
    try {
        EXPECT_TRUE(LoadCsvAccounts(dir.Write(QStringLiteral("hostile.csv"), c.bytes), params, accounts));
        EXPECT_EQ(c.message, nullptr) << "loaded, expected: " << c.message;
        EXPECT_EQ(int(accounts.size()), c.accounts);
    } catch (const Exception& error) {
        ASSERT_NE(c.message, nullptr) << "failed: " << error.what();
        EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
    }
}

// Parse failures start with a fixed sentence, followed by CR LF and the 1-based line where the
// fault was found.
const char* const kNeverClosedOn2 = "Soubor se nepodařilo přečíst. Zkontrolujte nastavení oddělovače polí.\r\n"
                                    "Line 2: a quoted field is never closed.";
const char* const kTextAfterQuoteOn1 = "Soubor se nepodařilo přečíst. Zkontrolujte nastavení oddělovače polí.\r\n"
                                       "Line 1: text after a closing quote.";

INSTANTIATE_TEST_SUITE_P(
    Files, HostileFileTest,
    ::testing::Values(
        HostileCase{"unterminated quote", "a,b\n\"c,d\n", TCodePage::cpUTF8, 0, kNeverClosedOn2},
        HostileCase{"text after a closing quote", "\"a\"b,c\n", TCodePage::cpUTF8, 0, kTextAfterQuoteOn1},
        HostileCase{"blank after a closing quote", "\"a\" ,c\n", TCodePage::cpUTF8, 0, kTextAfterQuoteOn1},
        HostileCase{"quote closing on the next line", "\"a\nb\"\n", TCodePage::cpUTF8, 1, nullptr},
        HostileCase{"NUL bytes", QByteArray("\0,\0\n\0\0\0\n", 8), TCodePage::cpUTF8, 2, nullptr},
        HostileCase{"lone continuation byte", "a\n\x80\n", TCodePage::cpUTF8, 0,
                    "Invalid UTF-8 byte sequence in line 2.\r\nTry to change Code page."},
        HostileCase{"overlong encoding", "\xC1\x81", TCodePage::cpUTF8, 0,
                    "Invalid UTF-8 byte sequence in line 1.\r\nTry to change Code page."},
        HostileCase{"truncated sequence at the end", "a\n\xF0\x9F\x90", TCodePage::cpUTF8, 0,
                    "Incomplete UTF-8 byte sequence at the end of the file.\r\nTry to change Code page."},
        HostileCase{"UTF-8 mark under the default encoding",
                    "\xEF\xBB\xBF"
                    "a\n",
                    TCodePage::cpDefault, 1, nullptr},
        HostileCase{"UTF-8 mark read as UTF-16",
                    "\xEF\xBB\xBF"
                    "a",
                    TCodePage::cpUTF16, 1, nullptr},
        HostileCase{"UTF-16 mark read as UTF-8",
                    "\xFF\xFE"
                    "a\0",
                    TCodePage::cpUTF8, 0, "Invalid UTF-8 byte sequence in line 1.\r\nTry to change Code page."},
        HostileCase{"UTF-16 with an odd byte count",
                    "\xFF\xFE"
                    "a\0\n",
                    TCodePage::cpUTF16, 0, "Odd number of bytes in UTF-16 text.\r\nTry to change Code page."},
        HostileCase{"UTF-16 with a lone surrogate", Utf16Le(u"a\r\n\xDC00"), TCodePage::cpUTF16, 0,
                    "Unpaired UTF-16 surrogate in line 2.\r\nTry to change Code page."},
        HostileCase{"CR-only line ends", "a\rb\rc", TCodePage::cpUTF8, 3, nullptr},
        HostileCase{"mixed line ends", "a\r\nb\nc\rd\n\re", TCodePage::cpUTF8, 5, nullptr},
        HostileCase{"empty file", "", TCodePage::cpUTF8, 0, nullptr},
        HostileCase{"only a UTF-8 mark", "\xEF\xBB\xBF", TCodePage::cpUTF8, 0, nullptr},
        HostileCase{"only a UTF-16 mark", "\xFF\xFE", TCodePage::cpUTF16, 0, nullptr},
        HostileCase{"only line breaks", "\r\n\n\r\r", TCodePage::cpUTF8, 0, nullptr},
        HostileCase{"fields beyond Z", QByteArray(4000, ',') + "x", TCodePage::cpUTF8, 0, nullptr}));

TEST(HostileFile, ATenMegabyteLineLoads)
{
    TCsvTestDir dir;
    QByteArray line = "name,";
    line += QByteArray(10 * 1024 * 1024, 'p');
    line += "\r\nsecond,pw";
    TCsvParamRec params;
    params.Separator = u',';
    params.CodePage = TCodePage::cpUTF8;
    params.LastRow = TCsvParamRec::kLastRowEnd;
    params.Cols.NameClm = u'A';
    params.Cols.PasswordClm = u'B';
    TAccountList accounts;
    // A single long line is not refused: the second row must still start after the 10 MiB field.
    LoadCsvAccounts(dir.Write(QStringLiteral("long.csv"), line), params, accounts);
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->Password().size(), 10 * 1024 * 1024);
    EXPECT_EQ(accounts[1]->Title(), "second");
}

} // namespace
