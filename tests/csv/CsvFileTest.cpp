#include "csv/CsvParser.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

namespace {

struct DetectCase
{
    const char* name;
    QStringList lines;
    QChar separator;
};

void PrintTo(const DetectCase& c, std::ostream* os)
{
    *os << c.name;
}

class SeparatorDetectionTest : public ::testing::TestWithParam<DetectCase>
{
};

TEST_P(SeparatorDetectionTest, LooksAtTheFirstNonEmptyLineOnly)
{
    TCsvFile csv;
    csv.LoadFromStrings(GetParam().lines);
    EXPECT_EQ(csv.Separator(), GetParam().separator);
}

INSTANTIATE_TEST_SUITE_P(Lines, SeparatorDetectionTest,
                         ::testing::Values(DetectCase{"more semicolons", Utf8List({"a;b;c,d", "a,b,c,d,e"}), u';'},
                                           DetectCase{"a tie gives comma", Utf8List({"a,b;c"}), u','},
                                           DetectCase{"quoted parts count", Utf8List({"\"a;b;c\",d"}), u';'},
                                           DetectCase{"any tab wins", Utf8List({"a;b;c\td"}), u'\t'},
                                           DetectCase{"none of the three gives comma", Utf8List({"abc"}), u','},
                                           DetectCase{"empty lines are passed over", Utf8List({"", "", "a;b"}), u';'},
                                           DetectCase{"a line of blanks is not empty", Utf8List({"   ", "a;b"}), u','},
                                           DetectCase{"all lines empty leaves it unset", Utf8List({"", ""}), u'\0'},
                                           DetectCase{"no lines leaves it unset", QStringList(), u'\0'}));

TEST(CsvFile, ASetSeparatorIsNotDetectedAgain)
{
    TCsvFile csv;
    csv.SetSeparator(u',');
    csv.LoadFromStrings({QStringLiteral("a;b;c")});
    EXPECT_EQ(csv.Separator(), u',');
    EXPECT_EQ(csv.GetRows(1).ColCount(), 1);
    csv.SetSeparator(u'x');
    EXPECT_EQ(csv.Separator(), u',');
}

TEST(CsvFile, UnsetSeparatorParsesWithComma)
{
    TCsvFile empty;
    empty.LoadFromStrings({QString()});
    EXPECT_EQ(empty.Separator(), u'\0');
    empty.SetAsString(2, 2, QStringLiteral("x"));
    EXPECT_EQ(empty.GetRows(2).Separator(), u',');
}

TEST(CsvFile, RowsBeyondTheEndAreEmptyAndRowsBelowOneAreErrors)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("a,b")});
    EXPECT_EQ(csv.RowCount(), 1);
    EXPECT_EQ(csv.GetRows(2).ColCount(), 0);
    EXPECT_TRUE(csv.GetEmpty(2, 1));
    EXPECT_EQ(csv.GetAsString(2, 1), QString());
    EXPECT_EQ(csv.GetAsString(1, 2), "b");
    EXPECT_THROW(csv.GetAsString(0, 1), EListError);
    EXPECT_THROW(csv.SetAsString(-1, 1, QStringLiteral("x")), EListError);
    EXPECT_THROW(csv.GetEmptyRow(0), EListError);
    EXPECT_THROW(csv.GetEmptyRow(2), EListError);
    EXPECT_EQ(csv.RowCount(), 1);
}

TEST(CsvFile, GetEmptyRowReadsTheStoredLine)
{
    TCsvFile csv;
    csv.LoadFromStrings({QString(), QStringLiteral(" "), QStringLiteral(",")});
    EXPECT_TRUE(csv.GetEmptyRow(1));
    EXPECT_FALSE(csv.GetEmptyRow(2));
    EXPECT_FALSE(csv.GetEmptyRow(3));
}

TEST(CsvFile, AMalformedLineFailsOnEveryAccess)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("ok"), QStringLiteral("\"broken")});
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            csv.GetAsString(2, 1);
            FAIL() << "no error";
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), kCsvReadErrorMessage);
        }
    }
    EXPECT_EQ(csv.GetAsString(1, 1), "ok");
}

TEST(CsvFile, AddStoresTheCompactTextOfTheParsedRow)
{
    TCsvFile csv;
    csv.SetSeparator(u';');
    csv.Add(u"  a  ;\"b;c\";d");
    EXPECT_EQ(csv.RowCount(), 1);
    // Parsed fields carry no tag, so the stored line lost the quotes around b;c.
    EXPECT_EQ(csv.GetRows(1).ColCount(), 4);
    EXPECT_EQ(csv.GetRows(1).Text(true), "a;b;c;d");
    EXPECT_THROW(csv.Add(u"\"x"), Exception);
    EXPECT_EQ(csv.RowCount(), 1);
}

TEST(CsvFile, EditsReachTheLineWhenAnotherRowIsSelected)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("a,b"), QStringLiteral("c,d")});
    csv.SetAsString(1, 2, QStringLiteral("x\"y"));
    csv.SetAsInteger(1, 4, 7);
    EXPECT_EQ(csv.GetAsString(1, 2), "x\"y");
    csv.GetRows(2);
    // The line now holds the compact text with the string field quoted.
    EXPECT_EQ(csv.GetRows(1).Text(true), "a,x\"y,,7");
    EXPECT_EQ(csv.GetAsString(1, 2), "x\"y");
    EXPECT_EQ(csv.GetRows(1).ColCount(), 4);
}

TEST(CsvFile, SettersAppendEmptyLines)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("a")});
    csv.SetAsString(4, 2, QStringLiteral("z"));
    EXPECT_EQ(csv.RowCount(), 4);
    csv.Flush();
    EXPECT_TRUE(csv.GetEmptyRow(2));
    EXPECT_FALSE(csv.GetEmptyRow(4));
    EXPECT_EQ(csv.GetAsString(4, 2), "z");
    EXPECT_TRUE(csv.GetEmpty(4, 1));
}

TEST(CsvFile, ARowEditedPastTheEndThroughGetRowsGetsItsLine)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("a")});
    csv.GetRows(3).SetAsString(1, QStringLiteral("c"));
    csv.Flush();
    EXPECT_EQ(csv.RowCount(), 3);
    EXPECT_EQ(csv.GetAsString(3, 1), "c");
}

TEST(CsvFile, ClearAndLoadDropEditsThatWereNotFlushed)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("a")});
    csv.SetAsString(1, 1, QStringLiteral("edited"));
    csv.LoadFromStrings({QStringLiteral("b")});
    csv.GetRows(2);
    EXPECT_EQ(csv.GetAsString(1, 1), "b");

    csv.SetAsString(1, 1, QStringLiteral("edited"));
    csv.SetSheet(2);
    csv.Clear();
    EXPECT_EQ(csv.Sheet(), 1);
    EXPECT_EQ(csv.RowCount(), 0);
    csv.LoadFromStrings({QStringLiteral("c")});
    EXPECT_EQ(csv.GetAsString(1, 1), "c");
}

TEST(CsvFile, SheetsAreSeparateAndChangingFlushes)
{
    TCsvFile csv;
    csv.LoadFromStrings({QStringLiteral("one"), QStringLiteral("two")});
    csv.SetAsString(1, 2, QStringLiteral("edit"));
    csv.SetSheet(3);
    EXPECT_EQ(csv.Sheet(), 3);
    EXPECT_EQ(csv.RowCount(), 0);
    csv.Add(u"three");
    EXPECT_EQ(csv.GetAsString(1, 1), "three");
    csv.SetSheet(1);
    EXPECT_EQ(csv.RowCount(), 2);
    EXPECT_EQ(csv.GetAsString(1, 2), "edit");
    csv.SetSheet(1);
    EXPECT_EQ(csv.Sheet(), 1);
}

TEST(CsvFile, InvalidSheetNumbersAreRejected)
{
    TCsvFile csv;
    for (int sheet : {0, 4, -1}) {
        try {
            csv.SetSheet(sheet);
            FAIL() << "no error for " << sheet;
        } catch (const Exception& error) {
            EXPECT_EQ(error.Message(), kCsvSheetErrorMessage);
        }
        EXPECT_EQ(csv.Sheet(), 1);
    }
}

TEST(CsvFile, PassesItsDecimalSeparatorToRows)
{
    TCsvFile csv;
    csv.SetSeparator(u';');
    csv.SetDecimalSeparator(u',');
    csv.LoadFromStrings({QStringLiteral("12,5")});
    EXPECT_EQ(csv.GetAsFloat(1, 1), TCurrency::FromUnits(125000));
    csv.SetDecimalSeparator(u'.');
    csv.SetAsFloat(2, 1, TCurrency::FromUnits(30000));
    EXPECT_EQ(csv.GetAsString(2, 1), "3.00");
    csv.SetDecimalSeparator(u';');
    EXPECT_EQ(csv.DecimalSeparator(), u'.');
}

TEST(CsvFile, RowSum)
{
    TCsvFile csv;
    csv.SetSeparator(u';');
    csv.SetDecimalSeparator(u',');
    csv.LoadFromStrings(Utf8List({"1,5;x", "", "2,25", "-0,00005"}));
    EXPECT_EQ(csv.RowSum(1, 3, 1, true), TCurrency::FromUnits(37500));
    EXPECT_EQ(csv.RowSum(1, 4, 1, false), TCurrency::FromUnits(37499));
    EXPECT_EQ(csv.RowSum(3, 2, 1, true), TCurrency{});
    EXPECT_EQ(csv.RowSum(1, 10, 3, false), TCurrency{});
    EXPECT_THROW(csv.RowSum(1, 2, 2, true), EConvertError);
    EXPECT_THROW(csv.RowSum(1, 2, 2, false), EConvertError);
}

} // namespace
