/*
 * Checks how the CSV import settings turn from names and UI texts into a TCsvParamRec, and how
 * that record moves between its character form and its integer form. Separator, code page and
 * column-letter lookups are tested one at a time. Convert fills ColInts from the separator, the
 * code page and the Cols letters, and Reconvert rebuilds the letters from ColInts alone.
 * CsvParamsFromChoices takes the control texts and produces a record with both forms filled.
 */
#include "csv/CsvFiles.h"

#include <gtest/gtest.h>

namespace {

// One case: the name text, the separator it must give, and the index the out parameter must
// receive. A NUL separator with index -1 marks a name that is not recognised.
struct SeparatorNameCase
{
    QString name;
    QChar separator;
    int index;
};

class SeparatorFromNameTest : public ::testing::TestWithParam<SeparatorNameCase>
{
};

TEST_P(SeparatorFromNameTest, TrimsAndIgnoresCase)
{
    // The index starts at 99 so that a call that skips writing it on a miss fails the test. The
    // last check confirms that the one-argument overload returns the same separator.
    int index = 99;
    EXPECT_EQ(SeparatorFromName(GetParam().name, &index), GetParam().separator);
    EXPECT_EQ(index, GetParam().index);
    EXPECT_EQ(SeparatorFromName(GetParam().name), GetParam().separator);
}

// Surrounding whitespace, including a tab and CR LF, is trimmed, and case is ignored. Any extra
// character, such as the trailing comma in "comma,", or an unlisted name like "space" gives NUL
// and -1.
INSTANTIATE_TEST_SUITE_P(Names, SeparatorFromNameTest,
                         ::testing::Values(SeparatorNameCase{QStringLiteral("  comma"), u',', 0},
                                           SeparatorNameCase{QStringLiteral("  semicolon"), u';', 1},
                                           SeparatorNameCase{QStringLiteral("  tab"), u'\t', 2},
                                           SeparatorNameCase{QStringLiteral("TAB"), u'\t', 2},
                                           SeparatorNameCase{QStringLiteral("\tComma \r\n"), u',', 0},
                                           SeparatorNameCase{QString(), u'\0', -1},
                                           SeparatorNameCase{QStringLiteral("space"), u'\0', -1},
                                           SeparatorNameCase{QStringLiteral("comma,"), u'\0', -1}));

// The index order is comma 0, semicolon 1 and tab 2. Any other character, NUL included, gives -1.
TEST(CsvParams, SeparatorIndex)
{
    EXPECT_EQ(SeparatorIndex(u','), 0);
    EXPECT_EQ(SeparatorIndex(u';'), 1);
    EXPECT_EQ(SeparatorIndex(u'\t'), 2);
    EXPECT_EQ(SeparatorIndex(u'\0'), -1);
    EXPECT_EQ(SeparatorIndex(u'|'), -1);
}

// After trimming and ignoring case, only the exact names map, and both "utf-16le" and "UTF-16"
// give cpUTF16. A near miss such as "UTF8", a long description or an empty name gives the raw
// value 255, which is why the loop compares it as an int.
TEST(CsvParams, CodePageFromName)
{
    EXPECT_EQ(CodePageFromName(QStringLiteral(" DEFAULT ")), TCodePage::cpDefault);
    EXPECT_EQ(CodePageFromName(QStringLiteral("  UTF-8")), TCodePage::cpUTF8);
    EXPECT_EQ(CodePageFromName(QStringLiteral("utf-16le")), TCodePage::cpUTF16);
    EXPECT_EQ(CodePageFromName(QStringLiteral("UTF-16")), TCodePage::cpUTF16);
    for (const QString& name : {QStringLiteral("  Unicode (little endian)"), QStringLiteral("UTF8"), QString()})
        EXPECT_EQ(int(CodePageFromName(name)), 255) << name.toStdString();
}

// Letters map to 1-based numbers in either case, so A gives 1 and z gives 26. The reverse returns
// upper case and gives NUL for 0 or any negative number.
TEST(CsvParams, ColumnLettersAndNumbers)
{
    EXPECT_EQ(ColumnIndex(u'a'), 1);
    EXPECT_EQ(ColumnIndex(u'A'), 1);
    EXPECT_EQ(ColumnIndex(u'z'), 26);
    EXPECT_EQ(ColumnIndex(u'Z'), 26);
    EXPECT_EQ(ColumnIndex(u'\0'), -1);
    EXPECT_EQ(ColumnLetter(-1), u'\0');
    EXPECT_EQ(ColumnLetter(0), u'\0');
    EXPECT_EQ(ColumnLetter(3), u'C');
    EXPECT_EQ(ColumnLetter(26), u'Z');
}

// Runs 27 rounds: A through Z, then a round where ch is NUL. For 'D', PasswordClm must be 'D' -
// 'A' + 1 = 4. Cols is cleared before Reconvert, so the restored letters can only come from
// ColInts.
TEST(CsvParams, ConvertThenReconvertRestoresEveryLetter)
{
    for (char16_t letter = u'A'; letter <= u'Z' + 1; ++letter) {
        // One past Z stands for "no column".
        const QChar ch = letter > u'Z' ? QChar(u'\0') : QChar(letter);
        TCsvParamRec params;
        params.Separator = u';';
        params.CodePage = TCodePage::cpUTF16;
        params.Cols = {ch, ch, ch, ch, ch, ch, ch};
        params.Convert();
        // The semicolon gives SepIdx 1 and cpUTF16 gives CPIdx 2, the same indices the name
        // lookups return.
        EXPECT_EQ(params.ColInts.SepIdx, 1);
        EXPECT_EQ(params.ColInts.CPIdx, 2);
        EXPECT_EQ(params.ColInts.PasswordClm, ch.isNull() ? -1 : letter - u'A' + 1);
        params.Cols = {};
        params.Reconvert();
        for (QChar restored :
             {params.Cols.NameClm, params.Cols.DescriptionClm, params.Cols.NoteClm, params.Cols.TagsClm,
              params.Cols.AddressClm, params.Cols.LoginClm, params.Cols.PasswordClm})
            EXPECT_EQ(restored, ch);
    }
}

TEST(CsvParams, ConvertMapsEachFieldToItsOwnColumn)
{
    TCsvParamRec params;
    // The brace order is Name, Description, Note, Tags, Address, Login, Password, so each letter's
    // number shows which field it reached.
    params.Cols = {u'A', u'b', u'C', u'\0', u'E', u'F', u'G'};
    params.Separator = u'x';
    params.Convert();
    // 'x' is not one of the three separators, so SepIdx is -1. The lower-case 'b' still maps to 2.
    EXPECT_EQ(params.ColInts.SepIdx, -1);
    EXPECT_EQ(params.ColInts.NameClm, 1);
    EXPECT_EQ(params.ColInts.DescriptionClm, 2);
    EXPECT_EQ(params.ColInts.NoteClm, 3);
    EXPECT_EQ(params.ColInts.TagsClm, -1);
    EXPECT_EQ(params.ColInts.AddressClm, 5);
    EXPECT_EQ(params.ColInts.LoginClm, 6);
    EXPECT_EQ(params.ColInts.PasswordClm, 7);
}

// A zero or negative row prints as empty text, and so does kLastRowEnd for the last row. Positive
// rows print as decimals.
TEST(CsvParams, RowTexts)
{
    TCsvParamRec params;
    for (auto [first, text] : {std::pair{0, ""}, {-3, ""}, {1, "1"}, {42, "42"}}) {
        params.FirstRow = first;
        EXPECT_EQ(params.FirstRowStr(), QString::fromUtf8(text));
    }
    for (auto [last, text] : {std::pair{0, ""}, {-1, ""}, {TCsvParamRec::kLastRowEnd, ""}, {7, "7"}}) {
        params.LastRow = last;
        EXPECT_EQ(params.LastRowStr(), QString::fromUtf8(text));
    }
}

// codePage is checked both as the enum's int value and as CPIdx, so the two must agree for every
// case.
struct ChoicesCase
{
    const char* name;
    TCsvChoices choices;
    QChar separator;
    int codePage;
    int firstRow;
    int lastRow;
};

// Lets gtest print the case name instead of a byte dump of the struct.
void PrintTo(const ChoicesCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChoicesTest : public ::testing::TestWithParam<ChoicesCase>
{
};

TEST_P(ChoicesTest, BuildParametersAsTheMainWindowDoes)
{
    const ChoicesCase& c = GetParam();
    const TCsvParamRec params = CsvParamsFromChoices(c.choices);
    EXPECT_EQ(params.Separator, c.separator);
    EXPECT_EQ(int(params.CodePage), c.codePage);
    EXPECT_EQ(params.ColInts.CPIdx, c.codePage);
    EXPECT_EQ(params.FirstRow, c.firstRow);
    EXPECT_EQ(params.LastRow, c.lastRow);
}

// Fills only the separator, code-page and row texts. ColumnTexts keeps its default.
TCsvChoices Choices(const char* separator, int codePage, const char* first, const char* last)
{
    TCsvChoices choices;
    choices.SeparatorText = QString::fromUtf8(separator);
    choices.CodePageIndex = codePage;
    choices.FirstRowText = QString::fromUtf8(first);
    choices.LastRowText = QString::fromUtf8(last);
    return choices;
}

// A row text that does not parse as a 32-bit int ("x1", "1.5", "2147483648") gives 0 for the first
// row and kLastRowEnd for the last. Negative and zero values are kept as given ("-4" gives -4, "0"
// gives 0), and 2147483647 is accepted. An empty separator text gives NUL.
INSTANTIATE_TEST_SUITE_P(
    Controls, ChoicesTest,
    ::testing::Values(ChoicesCase{"defaults", Choices("  comma", 0, "", ""), u',', 0, 0, TCsvParamRec::kLastRowEnd},
                      ChoicesCase{"no separator chosen", Choices("", 1, "2", "10"), u'\0', 1, 2, 10},
                      ChoicesCase{"semicolon, UTF-16", Choices("  semicolon", 2, "-4", "0"), u';', 2, -4, 0},
                      ChoicesCase{"texts that are no numbers count as empty", Choices("  tab", 0, "x1", "1.5"), u'\t',
                                  0, 0, TCsvParamRec::kLastRowEnd},
                      ChoicesCase{"numbers beyond 32 bits count as empty",
                                  Choices("  comma", 0, "2147483648", "99999999999"), u',', 0, 0,
                                  TCsvParamRec::kLastRowEnd},
                      ChoicesCase{"largest numbers", Choices("  comma", 0, "2147483647", "2147483646"), u',', 0,
                                  2147483647, 2147483646}));

// Column texts map by their first letter. An empty text gives NUL in Cols and -1 in ColInts, and
// "Z" in the third slot gives NoteClm 26. Because ColInts is checked, CsvParamsFromChoices must
// also run the conversion.
TEST(CsvParams, ChoicesMapColumnsByTheirFirstLetter)
{
    TCsvChoices choices;
    choices.ColumnTexts = {QStringLiteral("C"), QString(),           QStringLiteral("Z"), QString(),
                           QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")};
    const TCsvParamRec params = CsvParamsFromChoices(choices);
    EXPECT_EQ(params.Cols.NameClm, u'C');
    EXPECT_EQ(params.Cols.DescriptionClm, u'\0');
    EXPECT_EQ(params.ColInts.NameClm, 3);
    EXPECT_EQ(params.ColInts.DescriptionClm, -1);
    EXPECT_EQ(params.ColInts.NoteClm, 26);
    EXPECT_EQ(params.ColInts.TagsClm, -1);
    EXPECT_EQ(params.ColInts.AddressClm, 1);
    EXPECT_EQ(params.ColInts.LoginClm, 2);
    EXPECT_EQ(params.ColInts.PasswordClm, 4);
}

} // namespace
