#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

namespace {

QStringList Titles(const TAccountList& accounts)
{
    QStringList titles;
    for (const auto& account : accounts)
        titles.append(account->Title());
    return titles;
}

class CsvLoader : public ::testing::Test
{
protected:
    TAccountList Load(const QByteArray& bytes, TCsvParamRec params,
                      const QString& name = QStringLiteral("accounts.csv"))
    {
        TAccountList accounts;
        EXPECT_TRUE(LoadCsvAccounts(FDir.Write(name, bytes), params, accounts));
        return accounts;
    }

    TCsvTestDir FDir;
};

TEST_F(CsvLoader, FillsEveryFieldFromItsColumn)
{
    TCsvParamRec params;
    params.Separator = u';';
    params.LastRow = TCsvParamRec::kLastRowEnd;
    params.Cols = {u'g', u'F', u'E', u'D', u'C', u'B', u'A'};
    TAccountList accounts;
    LoadCsvAccounts(FDir.Write(QStringLiteral("a.csv"), "pw;login;url;tags;note;descr;Name;extra\n"), params, accounts);
    ASSERT_EQ(accounts.size(), 1u);
    const TKeePass2VmrEntry& account = *accounts[0];
    EXPECT_EQ(account.Title(), "Name");
    EXPECT_EQ(account.Description(), "descr");
    EXPECT_EQ(account.Notes(), "note");
    EXPECT_EQ(account.Tags(), "tags");
    EXPECT_EQ(account.URL(), "url");
    EXPECT_EQ(account.UserName(), "login");
    EXPECT_EQ(account.Password(), "pw");
    EXPECT_EQ(account.Domain(), QString());
    EXPECT_TRUE(account.Selected());
    EXPECT_EQ(account.DataFilesCount(), 0);
    // The column numbers were brought up to date.
    EXPECT_EQ(params.ColInts.NameClm, 7);
    EXPECT_EQ(params.ColInts.PasswordClm, 1);
    EXPECT_EQ(params.ColInts.SepIdx, 1);
}

struct RangeCase
{
    const char* name;
    int firstRow;
    int lastRow;
    QStringList titles;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class RowRangeTest : public CsvLoader, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(RowRangeTest, SelectsTheRows)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(Titles(Load("Name,Login\nr2,x\nr3,x\nr4,x", NameAndLogin(c.firstRow, c.lastRow))), c.titles);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RowRangeTest,
                         ::testing::Values(RangeCase{"first row 0 reads the header too", 0, TCsvParamRec::kLastRowEnd,
                                                     Utf8List({"Name", "r2", "r3", "r4"})},
                                           RangeCase{"first row 1", 1, TCsvParamRec::kLastRowEnd,
                                                     Utf8List({"Name", "r2", "r3", "r4"})},
                                           RangeCase{"negative first row", -7, 2, Utf8List({"Name", "r2"})},
                                           RangeCase{"first row 2 skips the header", 2, TCsvParamRec::kLastRowEnd,
                                                     Utf8List({"r2", "r3", "r4"})},
                                           RangeCase{"inner range", 2, 3, Utf8List({"r2", "r3"})},
                                           RangeCase{"last row 0 gives nothing", 0, 0, QStringList()},
                                           RangeCase{"last row before first row", 3, 2, QStringList()},
                                           RangeCase{"range past the end", 9, 20, QStringList()},
                                           RangeCase{"largest first row", TCsvParamRec::kLastRowEnd,
                                                     TCsvParamRec::kLastRowEnd, QStringList()}));

TEST_F(CsvLoader, SkipsRowsWhoseMappedCellsAreEmpty)
{
    const TAccountList accounts = Load("a,b,c\n,,text\n\n  ,\nz\n", NameAndLogin());
    EXPECT_EQ(Titles(accounts), Utf8List({"a", "z"}));
}

TEST_F(CsvLoader, NamesUnnamedRowsAfterFileAndLine)
{
    const TAccountList accounts =
        Load("n1,l\n\n\n\n\n\n,login7\n,login8\n", NameAndLogin(), QStringLiteral("accounts.old.csv"));
    EXPECT_EQ(Titles(accounts), Utf8List({"n1", "accounts.old - Line 7", "accounts.old - Line 8"}));
    EXPECT_EQ(accounts[1]->UserName(), "login7");
}

TEST_F(CsvLoader, MakesNamesUniqueIgnoringCase)
{
    const TAccountList accounts = Load("abc\nABC\nabc(2)\nAbc\nx\nabc(2)(2)\n", NameAndLogin());
    EXPECT_EQ(Titles(accounts), Utf8List({"abc", "ABC(2)", "abc(2)(2)", "Abc(3)", "x", "abc(2)(2)(2)"}));
}

TEST_F(CsvLoader, NoColumnMappedMakesNoAccount)
{
    TCsvParamRec params;
    params.LastRow = TCsvParamRec::kLastRowEnd;
    EXPECT_TRUE(Load("a,b\nc,d\n", params).empty());
}

TEST_F(CsvLoader, ByteOrderMarkIsNeverPartOfTheText)
{
    const TScopedAnsiLocale locale("de_DE.UTF-8");
    TCsvParamRec params = NameAndLogin();
    EXPECT_EQ(Titles(Load("\xEF\xBB\xBFname,x", params)), Utf8List({"name"}));
    params.CodePage = TCodePage::cpDefault;
    EXPECT_EQ(Titles(Load("\xEF\xBB\xBFname,x", params)), Utf8List({"name"}));
}

TEST_F(CsvLoader, ReadsAnsiInTheSystemCodePage)
{
    const TScopedAnsiLocale locale("cs_CZ.UTF-8");
    TCsvParamRec params = NameAndLogin();
    params.CodePage = TCodePage::cpDefault;
    EXPECT_EQ(Titles(Load("\x8a\xe1rka,x\n", params)), Utf8List({"Šárka"}));
}

TEST_F(CsvLoader, DetectsTheSeparatorWhenNoneIsChosen)
{
    TCsvParamRec params = NameAndLogin();
    params.Separator = QChar(u'\0');
    const TAccountList accounts = Load("\na;b,c;d\n", params);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->Title(), "a");
    EXPECT_EQ(accounts[0]->UserName(), "b,c");
}

TEST_F(CsvLoader, AMalformedLineKeepsTheAccountsBeforeIt)
{
    TAccountList accounts;
    accounts.push_back(std::make_unique<TKeePass2VmrEntry>(QStringLiteral("earlier")));
    TCsvParamRec params = NameAndLogin(1, 10);
    const QString path = FDir.Write(QStringLiteral("a.csv"), "r1\nr2\nr3\nr4\n\"r5\nr6\n");
    try {
        LoadCsvAccounts(path, params, accounts);
        FAIL() << "no error";
    } catch (const EListError&) {
        FAIL() << "wrong error";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), kCsvReadErrorMessage + ".\r\nLine 5: a quoted field is never closed.");
    }
    EXPECT_EQ(Titles(accounts), Utf8List({"earlier", "r1", "r2", "r3", "r4"}));
}

TEST_F(CsvLoader, AnEncodingErrorAfterAMalformedLineWins)
{
    // The rows are read as the file decodes: a malformed line must not hide a
    // later encoding error, nor let the accounts before it into the list.
    TAccountList accounts;
    accounts.push_back(std::make_unique<TKeePass2VmrEntry>(QStringLiteral("earlier")));
    TCsvParamRec params = NameAndLogin(1, 2);
    const QString path = FDir.Write(QStringLiteral("a.csv"), "r1\n\"r2\n\xC3(\n");
    EXPECT_THROW(LoadCsvAccounts(path, params, accounts), EEncodingError);
    EXPECT_EQ(Titles(accounts), Utf8List({"earlier"}));
}

TEST_F(CsvLoader, TheSeparatorComesFromTheFirstNonEmptyLineEvenOutsideTheRange)
{
    TCsvParamRec params = NameAndLogin(3, 3);
    params.Separator = QChar(u'\0');
    const TAccountList accounts = Load("\nh;l\na,b;c,d\n", params);
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0]->Title(), "a,b");
    EXPECT_EQ(accounts[0]->UserName(), "c,d");
}

TEST_F(CsvLoader, AMalformedLineOutsideTheRangeDoesNotMatter)
{
    EXPECT_EQ(Titles(Load("r1\n\"bad\" x\nr3\n", NameAndLogin(3, 3))), Utf8List({"r3"}));
}

TEST_F(CsvLoader, FileAndEncodingErrorsLeaveTheListAlone)
{
    TAccountList accounts;
    accounts.push_back(std::make_unique<TKeePass2VmrEntry>(QStringLiteral("earlier")));
    TCsvParamRec params = NameAndLogin();
    EXPECT_THROW(LoadCsvAccounts(FDir.Write(QStringLiteral("x"), "") + QStringLiteral(".missing"), params, accounts),
                 EFileError);
    const QString bad = FDir.Write(QStringLiteral("bad.csv"), "ok\n\xC3(\n");
    try {
        LoadCsvAccounts(bad, params, accounts);
        FAIL() << "no error";
    } catch (const EEncodingError& error) {
        EXPECT_EQ(error.Message(), "Invalid UTF-8 byte sequence in line 2.\r\nTry to change Code page.");
    }
    EXPECT_EQ(Titles(accounts), Utf8List({"earlier"}));
}

TEST(FileBaseName, DropsFolderAndLastExtension)
{
    EXPECT_EQ(FileBaseName(QStringLiteral("/home/u/backup.old.csv")), "backup.old");
    EXPECT_EQ(FileBaseName(QStringLiteral("accounts.csv")), "accounts");
    EXPECT_EQ(FileBaseName(QStringLiteral("/a.b/noext")), "noext");
    EXPECT_EQ(FileBaseName(QStringLiteral("dir/.hidden")), "");
    EXPECT_EQ(FileBaseName(QStringLiteral("trailing.")), "trailing");
}

} // namespace
