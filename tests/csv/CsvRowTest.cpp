/*
 * Exercises TCsvRow, a single CSV row whose columns are numbered from 1. Extract splits a line
 * into fields using the row's current separator and quote, and rejects broken quoting while
 * keeping the fields parsed before the fault. Typed setters grow the row and tag each value so
 * that Text knows what to quote. Typed getters convert or throw EConvertError. The separator,
 * quote and decimal setters ignore values outside their allowed sets.
 */
#include "csv/CsvParser.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

#include <QDate>

#include <vector>

namespace {

// Reads columns 1 through ColCount, since column numbers start at 1.
QStringList Fields(const TCsvRow& row)
{
    QStringList fields;
    for (int col = 1; col <= row.ColCount(); ++col)
        fields.append(row.GetAsString(col));
    return fields;
}

struct ExtractCase
{
    const char* name;
    QString line;
    QChar separator;
    QChar quote;
    QStringList fields;
};

void PrintTo(const ExtractCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExtractTest : public ::testing::TestWithParam<ExtractCase>
{
};

// The separator and quote must be set before Extract, because Extract reads them while splitting.
TEST_P(ExtractTest, SplitsTheLineIntoFields)
{
    const ExtractCase& c = GetParam();
    TCsvRow row;
    row.SetSeparator(c.separator);
    row.SetQuote(c.quote);
    row.Extract(c.line);
    EXPECT_TRUE(row.Extracted());
    EXPECT_EQ(Fields(row), c.fields);
}

const QChar kComma{u','};
const QChar kSemicolon{u';'};
const QChar kTab{u'\t'};
const QChar kDouble{u'"'};
const QChar kApostrophe{u'\''};
// A NUL quote character turns quoting off.
const QChar kNoQuote{u'\0'};

// An unquoted field loses surrounding blanks and control characters, but a last unquoted field
// keeps its blanks. A quote counts only as a field's first character, and a doubled quote inside
// stands for one. The quote character that is not configured is plain text. A trailing separator
// or an empty quoted last field adds no field. The leading NUL in the no-quote case is trimmed
// like other control characters.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExtractTest,
    ::testing::Values(
        ExtractCase{"trailing separator gives no empty field", "a,b,", kComma, kDouble, Utf8List({"a", "b"})},
        ExtractCase{"leading separator gives an empty field", ",a", kComma, kDouble, Utf8List({"", "a"})},
        ExtractCase{"doubled separator gives an empty field", "a,,b", kComma, kDouble, Utf8List({"a", "", "b"})},
        ExtractCase{"last field keeps its blanks", "  a  ,  b  ", kComma, kDouble, Utf8List({"a", "  b  "})},
        ExtractCase{"control characters are trimmed",
                    QString::fromUtf8("\x01"
                                      "a\x1f\t,b"),
                    kComma, kDouble, Utf8List({"a", "b"})},
        ExtractCase{"comma is text with semicolon", "a;,b", kSemicolon, kDouble, Utf8List({"a", ",b"})},
        ExtractCase{"comma inside a semicolon field", "a;b,c", kSemicolon, kDouble, Utf8List({"a", "b,c"})},
        ExtractCase{"tab separator", "a\tb c,d;e", kTab, kDouble, Utf8List({"a", "b c,d;e"})},
        ExtractCase{"doubled quote stands for one", "\"a\"\"b\",c", kComma, kDouble, Utf8List({"a\"b", "c"})},
        ExtractCase{"doubled quotes at the edges", "\"\"\"a\"\"\"", kComma, kDouble, Utf8List({"\"a\""})},
        ExtractCase{"separator inside quotes", "\"x,y\",z", kComma, kDouble, Utf8List({"x,y", "z"})},
        ExtractCase{"quoted field before separator keeps its blanks", "\" x\t\",y", kComma, kDouble,
                    Utf8List({" x\t", "y"})},
        ExtractCase{"quoted last field keeps blanks", "y,\" x \"", kComma, kDouble, Utf8List({"y", " x "})},
        ExtractCase{"apostrophe is text with double quote", "'a,b", kComma, kDouble, Utf8List({"'a", "b"})},
        ExtractCase{"blank before quote makes the field unquoted", " \"a,b\"", kComma, kDouble,
                    Utf8List({"\"a", "b\""})},
        ExtractCase{"quote inside an unquoted field is text", "a\"b,c", kComma, kDouble, Utf8List({"a\"b", "c"})},
        ExtractCase{"apostrophe as quote", "'a,b',\"c", kComma, kApostrophe, Utf8List({"a,b", "\"c"})},
        ExtractCase{"no quoting", "\"a,b\"", kComma, kNoQuote, Utf8List({"\"a", "b\""})},
        ExtractCase{"NUL is text when quoting is off", QString(QChar(u'\0')) + "x,y", kComma, kNoQuote,
                    Utf8List({"x", "y"})},
        ExtractCase{"empty line has no fields", "", kComma, kDouble, QStringList()},
        ExtractCase{"empty quoted field at the end gives none", "a,\"\"", kComma, kDouble, Utf8List({"a"})},
        ExtractCase{"empty quoted field before a separator", "\"\",a", kComma, kDouble, Utf8List({"", "a"})},
        ExtractCase{"only separators", ",,,", kComma, kDouble, Utf8List({"", "", ""})},
        ExtractCase{"letters beyond Latin-1", QString::fromUtf8("\"Žluťoučký 🐴\",kůň"), kComma, kDouble,
                    Utf8List({"Žluťoučký 🐴", "kůň"})}));

// fieldsBefore is how many fields the row must still hold after the failure.
struct MalformedCase
{
    const char* name;
    QString line;
    int fieldsBefore;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.name;
}

class MalformedLineTest : public ::testing::TestWithParam<MalformedCase>
{
};

// EListError is caught first so that this subtype counts as the wrong error. The generic Exception
// must carry the plain read message. The row ends up not Extracted, but keeps the fields finished
// before the fault, so "a,b,\"c" leaves 2.
TEST_P(MalformedLineTest, FailsWithTheSeparatorMessageKeepingEarlierFields)
{
    TCsvRow row;
    try {
        row.Extract(GetParam().line);
        FAIL() << "no error";
    } catch (const EListError&) {
        FAIL() << "wrong kind of error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), kCsvReadErrorMessage);
    }
    EXPECT_FALSE(row.Extracted());
    EXPECT_EQ(row.ColCount(), GetParam().fieldsBefore);
}

// Even a single blank between a closing quote and the separator is a fault.
INSTANTIATE_TEST_SUITE_P(Lines, MalformedLineTest,
                         ::testing::Values(MalformedCase{"text after closing quote", "\"abc\"def", 0},
                                           MalformedCase{"blank after closing quote", "\"abc\" ,d", 0},
                                           MalformedCase{"unterminated quote", "\"abc", 0},
                                           MalformedCase{"unterminated quote after fields", "a,b,\"c", 2},
                                           MalformedCase{"text after closing quote at the end", "x,\"a\"b", 1}));

// Text(false) joins fields with the separator plus a space, and Text(true) joins them with the
// separator only. Setting column 3 and then 4 on a two-field row fills the gap. Values set by
// SetAsString are quoted with inner quotes doubled, except an empty string, which is written as
// nothing. Parsed fields and integers are never quoted.
TEST(CsvRowText, WritesFieldsBackQuotingOnlyStrings)
{
    TCsvRow row;
    row.Extract(u"a,b");
    EXPECT_EQ(row.Text(false), "a, b");
    EXPECT_EQ(row.Text(true), "a,b");

    // Parsed fields carry no tag and are written unquoted, even with a quote inside.
    row.Extract(u"\"x\"\"y\",z");
    EXPECT_EQ(row.Text(true), "x\"y,z");

    row.SetAsString(1, QStringLiteral("x\"y"));
    row.SetAsString(3, QString());
    row.SetAsInteger(4, 5);
    EXPECT_EQ(row.Text(true), "\"x\"\"y\",z,,5");

    row.SetQuote(u'\0');
    EXPECT_EQ(row.Text(true), "x\"y,z,,5");
    row.SetQuote(u'\'');
    row.SetSeparator(u';');
    row.SetAsString(2, QStringLiteral("it's"));
    // With an apostrophe as the quote, the apostrophe inside "it's" is doubled and the double
    // quote becomes plain text.
    EXPECT_EQ(row.Text(false), "'x\"y'; 'it''s'; ; 5");
}

// A string variant is tagged as a string and so is quoted, while an int is not. A null variant
// writes nothing and reads back as null. A stored value reads back as a string, so 7 returns "7".
TEST(CsvRowText, GenericValuesAreTaggedByKind)
{
    TCsvRow row;
    row.SetAsValue(1, QVariant(QStringLiteral("s")));
    row.SetAsValue(2, QVariant(7));
    row.SetAsValue(3, QVariant());
    EXPECT_EQ(row.Text(true), "\"s\",7,");
    EXPECT_TRUE(row.GetAsValue(3).isNull());
    EXPECT_EQ(row.GetAsValue(2), QVariant(QStringLiteral("7")));
}

// Each setter leaves the previous value in place when given a character outside its set: the
// separator keeps a comma and the quote keeps a double quote. The default decimal separator is
// either a comma or a full stop, and a tab, NUL or comma is accepted where allowed.
TEST(CsvRowProperties, InvalidCharactersAreIgnored)
{
    TCsvRow row;
    row.SetSeparator(u'|');
    row.SetQuote(u'`');
    row.SetDecimalSeparator(u'x');
    EXPECT_EQ(row.Separator(), u',');
    EXPECT_EQ(row.Quote(), u'"');
    EXPECT_TRUE(row.DecimalSeparator() == u',' || row.DecimalSeparator() == u'.');
    row.SetSeparator(u'\t');
    row.SetQuote(u'\0');
    row.SetDecimalSeparator(u',');
    EXPECT_EQ(row.Separator(), u'\t');
    EXPECT_EQ(row.Quote(), u'\0');
    EXPECT_EQ(row.DecimalSeparator(), u',');
}

// Columns -1 and 0, column 3 past the end, and the empty column 1 all read as empty: no exception,
// 0, a zero TCurrency, 1899-12-30 at midnight as the zero date, and a null variant.
TEST(CsvRowCells, EmptyAndMissingFieldsReadAsEmptyValues)
{
    TCsvRow row;
    row.Extract(u",x");
    for (int col : {-1, 0, 1, 3}) {
        EXPECT_TRUE(row.GetEmpty(col)) << col;
        EXPECT_EQ(row.GetAsString(col), QString()) << col;
        EXPECT_EQ(row.GetAsInteger(col), 0) << col;
        EXPECT_EQ(row.GetAsInt64(col), 0) << col;
        EXPECT_EQ(row.GetAsFloat(col), TCurrency{}) << col;
        EXPECT_EQ(row.GetAsDate(col), QDateTime(QDate(1899, 12, 30), QTime(0, 0))) << col;
        EXPECT_TRUE(row.GetAsValue(col).isNull()) << col;
    }
    EXPECT_FALSE(row.GetEmpty(2));
}

// " -42 " is trimmed before conversion. 9000000000 fits only the 64-bit getter, and 2147483648 is
// one past the int range, so GetAsInteger throws.
TEST(CsvRowCells, TypedGettersConvertOrFail)
{
    TCsvRow row;
    row.SetDecimalSeparator(u',');
    row.Extract(u" -42 ,9000000000,12;5,abc,2147483648");
    EXPECT_EQ(row.GetAsInteger(1), -42);
    EXPECT_EQ(row.GetAsInt64(2), 9000000000LL);
    EXPECT_THROW(row.GetAsInteger(2), EConvertError);
    EXPECT_THROW(row.GetAsInteger(4), EConvertError);
    EXPECT_THROW(row.GetAsInteger(5), EConvertError);
    EXPECT_THROW(row.GetAsFloat(4), EConvertError);
    EXPECT_THROW(row.GetAsDate(4), EConvertError);

    // After the split "12,5" is one field. With a comma decimal separator it gives 125000 units,
    // which is 12.5 since 3.00 is 30000 units. With a full stop as the separator the same text no
    // longer parses.
    row.SetSeparator(u';');
    row.Extract(u"12,5");
    EXPECT_EQ(row.GetAsFloat(1), TCurrency::FromUnits(125000));
    row.SetDecimalSeparator(u'.');
    EXPECT_THROW(row.GetAsFloat(1), EConvertError);
}

// Extract leaves Modified false. Writing column 4 of a one-column row grows it to four and leaves
// columns 2 and 3 empty. A float is written with two decimals and the current decimal separator,
// so 30000 units becomes "3.00".
TEST(CsvRowCells, SettersExpandTheRowAndMarkItModified)
{
    TCsvRow row;
    row.Extract(u"a");
    EXPECT_FALSE(row.Modified());
    row.SetDecimalSeparator(u'.');
    row.SetAsFloat(4, TCurrency::FromUnits(30000));
    EXPECT_TRUE(row.Modified());
    EXPECT_EQ(row.ColCount(), 4);
    EXPECT_EQ(row.GetAsString(4), "3.00");
    EXPECT_TRUE(row.GetEmpty(2));

    row.SetAsInt64(2, -9000000000LL);
    EXPECT_EQ(row.GetAsInt64(2), -9000000000LL);

    const QDateTime date(QDate(2024, 2, 29), QTime(0, 0));
    row.SetAsDate(3, date);
    EXPECT_EQ(row.GetAsDate(3), date);

    // Column 0 throws EListError and leaves the column count unchanged.
    EXPECT_THROW(row.SetAsString(0, QStringLiteral("x")), EListError);
    EXPECT_EQ(row.ColCount(), 4);

    // Init resets the row to that many empty columns and marks it modified. A negative count gives
    // no columns.
    row.Init(2);
    EXPECT_EQ(row.ColCount(), 2);
    EXPECT_TRUE(row.GetEmpty(1));
    EXPECT_TRUE(row.Modified());
    row.Init(-1);
    EXPECT_EQ(row.ColCount(), 0);
}

} // namespace
