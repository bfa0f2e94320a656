/*
 * Checks how the rows of accounts that failed to import are written into a new CSV file beside the
 * source, along with a reasons file. The parameterised test builds one source from five records
 * for each mix of encoding, optional header, line end and final break, and loads it with
 * LoadCsvAccounts. It marks some accounts as failed by title and writes them with WriteFailedRows.
 * The copy must hold exactly the header and the failed records in the source's own bytes, and must
 * load again into those same accounts. Two further tests cover file naming, the reasons format,
 * and refusal when the source no longer matches the recorded rows.
 */
#include "csv/FailedRows.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

namespace {

// The byte form a test source is written in.
enum class TBytes
{
    Utf8,
    Utf8Mark,
    CodePage, // windows-1252
    Utf16Mark,
};

// For the marked kinds the mark is placed before the encoded text, so the result is a complete
// file.
QByteArray Encode(const QString& text, TBytes bytes)
{
    switch (bytes) {
    case TBytes::Utf8:
        return text.toUtf8();
    case TBytes::Utf8Mark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case TBytes::CodePage:
        return text.toLatin1();
    case TBytes::Utf16Mark:
        return "\xFF\xFE" + Utf16Le(text);
    }
    return {};
}

// Only the mark of a kind, empty for the unmarked ones, so an expected copy can be built as mark
// plus body.
QByteArray Mark(TBytes bytes)
{
    return bytes == TBytes::Utf8Mark ? "\xEF\xBB\xBF" : bytes == TBytes::Utf16Mark ? "\xFF\xFE" : "";
}

// Name, login, notes; Bank's notes span two lines.
struct TRecord
{
    const char* name;
    const char* text; // "\n" in it is the file's line end
};
// Bank's note holds a line break inside quotes, so it spans two file lines and every later record
// starts one line after its row number. Café needs a non-ASCII character in each encoding, and
// Wiki's note has doubled quotes.
const std::vector<TRecord> kRecords{
    {"Mail", "Mail;jan;one line"},
    {"Bank", "Bank;jn;\"first\nsecond\""},
    {"Café", "Café;ca;plain"},
    {"Wiki", "Wiki;w;\"a \"\"quoted\"\" word\""},
    {"Last", "Last;l;\"end\""},
};

// failing names the records whose accounts are marked as failed; finalBreak says whether the last
// record ends with a line end.
struct TCase
{
    const char* label;
    TBytes bytes;
    TCodePage chosen;
    const char* lineEnd;
    bool header;
    bool finalBreak;
    std::set<QString> failing;
};

class FailedRows : public ::testing::TestWithParam<TCase>
{
};

// Replaces each "\n" with the case's line end, including the one inside Bank's quoted note.
QString WithEnds(const char* text, const char* lineEnd)
{
    return QString::fromUtf8(text).replace(u'\n', QString::fromLatin1(lineEnd));
}

// With a header, reading starts at row 2 so the header never becomes an account. Columns A to C
// hold name, login and notes.
TCsvParamRec Params(bool header, TCodePage chosen)
{
    TCsvParamRec params;
    params.Separator = u';';
    params.CodePage = chosen;
    params.FirstRow = header ? 2 : 1;
    params.LastRow = TCsvParamRec::kLastRowEnd;
    params.Cols.NameClm = u'A';
    params.Cols.LoginClm = u'B';
    params.Cols.NoteClm = u'C';
    return params;
}

TEST_P(FailedRows, CopiesTheFailedRecordsByteForByteAndTheyLoadAgain)
{
    const TCase& c = GetParam();
    const TScopedAnsiLocale locale("en_US.UTF-8"); // windows-1252
    // The copy starts with the same header when the source has one.
    QString source = c.header ? QStringLiteral("Name;Login;Notes") + QString::fromLatin1(c.lineEnd) : QString();
    QString expected = c.header ? source : QString();
    for (std::size_t i = 0; i < kRecords.size(); ++i) {
        const bool last = i + 1 == kRecords.size();
        const QString record =
            WithEnds(kRecords[i].text, c.lineEnd) + (last && !c.finalBreak ? QString() : QString::fromLatin1(c.lineEnd));
        source += record;
        if (c.failing.count(QString::fromUtf8(kRecords[i].name)) != 0)
            expected += record;
    }
    TCsvTestDir dir;
    const QString sourceFile = dir.Write(QStringLiteral("accounts.csv"), Encode(source, c.bytes));
    TCsvParamRec params = Params(c.header, c.chosen);
    TAccountList accounts;
    ASSERT_TRUE(LoadCsvAccounts(sourceFile, params, accounts));
    // Five accounts prove that Bank's two-line note was read as one record.
    ASSERT_EQ(accounts.size(), kRecords.size());

    std::vector<TFailedAccount> failed;
    QStringList failedNames;
    for (const auto& account : accounts) {
        if (c.failing.count(account->Title()) != 0) {
            // Both the row and the starting line are passed, because after Bank they differ by
            // one.
            failed.push_back({account->SourceRow(), account->SourceLine(), account->Title(), QStringLiteral("Refused")});
            failedNames << account->Title();
        }
    }
    const QString copy = QFileInfo(sourceFile).dir().filePath(QStringLiteral("again.csv"));
    ASSERT_TRUE(WriteFailedRows(sourceFile, params, failed, copy));

    QFile written(copy);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Encode already puts the mark in front, so mid() strips it and Mark adds it back once. For
    // the unmarked kinds both are empty.
    EXPECT_EQ(bytes, Mark(c.bytes) + Encode(expected, c.bytes).mid(Mark(c.bytes).size()));

    TAccountList again;
    // The copy is read with the same parameters, FirstRow included, which works only because the
    // header was kept.
    ASSERT_TRUE(LoadCsvAccounts(copy, params, again));
    QStringList names;
    for (const auto& account : again)
        names << account->Title();
    EXPECT_EQ(names, failedNames);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, FailedRows,
    ::testing::Values(
        TCase{"Utf8HeaderCrLf", TBytes::Utf8, TCodePage::cpDefault, "\r\n", true, true, {"Bank", "Café", "Last"}},
        TCase{"Utf8NoHeaderLfNoFinalBreak", TBytes::Utf8, TCodePage::cpUTF8, "\n", false, false, {"Mail", "Bank", "Last"}},
        TCase{"Utf8MarkHeaderLf", TBytes::Utf8Mark, TCodePage::cpDefault, "\n", true, false, {"Bank", "Wiki", "Last"}},
        TCase{"Utf8MarkNoHeader", TBytes::Utf8Mark, TCodePage::cpUTF8, "\r\n", false, true, {"Mail"}},
        TCase{"CodePageHeaderCrLf", TBytes::CodePage, TCodePage::cpDefault, "\r\n", true, false, {"Café", "Bank", "Last"}},
        TCase{"CodePageLoneCr", TBytes::CodePage, TCodePage::cpDefault, "\r", true, true, {"Bank", "Last"}},
        TCase{"Utf16MarkHeaderCrLf", TBytes::Utf16Mark, TCodePage::cpUTF16, "\r\n", true, false, {"Café", "Bank", "Last"}},
        TCase{"Utf16MarkDefaultNoHeaderLf", TBytes::Utf16Mark, TCodePage::cpDefault, "\n", false, true, {"Bank", "Wiki"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FailedRowsFiles, ReasonsGoBesideTheCopyOneLinePerFailure)
{
    TCsvTestDir dir;
    const QString source = dir.Write(QStringLiteral("accounts.csv"), "Mail;jan\nBank;jn\n");
    const TCsvParamRec params = Params(false, TCodePage::cpUTF8);
    const QString copy = QFileInfo(source).dir().filePath(QStringLiteral("accounts-failed.csv"));
    EXPECT_EQ(ProposedFailedRowsFile(source), copy);
    EXPECT_EQ(FailedRowsReasonsFile(copy), QFileInfo(source).dir().filePath(QStringLiteral("accounts-failed.reasons.txt")));
    // Only the file's own extension is replaced. A dot in a directory name is left alone, and
    // ".reasons.txt" is appended.
    EXPECT_EQ(FailedRowsReasonsFile(QStringLiteral("/a.b/failed")), QStringLiteral("/a.b/failed.reasons.txt"));

    // With nothing failed, the call returns false and creates no file.
    EXPECT_FALSE(WriteFailedRows(source, params, {}, copy));
    EXPECT_FALSE(QFile::exists(copy));

    // Two failures on the same row copy that row once but give two reason lines. The CR LF inside
    // the first reason becomes two spaces, so each failure stays on one line.
    const std::vector<TFailedAccount> failed{{2, 2, QStringLiteral("Bank"), QStringLiteral("Account name is\r\nnot unique")},
                                             {2, 2, QStringLiteral("bank.pdf"), QStringLiteral("File too big")}};
    ASSERT_TRUE(WriteFailedRows(source, params, failed, copy));
    QFile csv(copy);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), "Bank;jn\n");
    QFile reasons(FailedRowsReasonsFile(copy));
    ASSERT_TRUE(reasons.open(QIODevice::ReadOnly));
    EXPECT_EQ(reasons.readAll(), "Line 2\tBank\tAccount name is  not unique\nLine 2\tbank.pdf\tFile too big\n");
}

TEST(FailedRowsFiles, ASourceThatChangedIsRefusedAndNothingIsWritten)
{
    TCsvTestDir dir;
    const QString source = dir.Write(QStringLiteral("accounts.csv"), "Mail;\"jan\nx\"\nBank;jn\n");
    const QString copy = QFileInfo(source).dir().filePath(QStringLiteral("out.csv"));
    for (const TFailedAccount& moved : {TFailedAccount{2, 2, QStringLiteral("Bank"), QString()},
                                        TFailedAccount{4, 4, QStringLiteral("Gone"), QString()}}) {
        EXPECT_THROW(WriteFailedRows(source, Params(false, TCodePage::cpUTF8), {moved}, copy), Exception);
        EXPECT_FALSE(QFile::exists(copy));
    }
}

} // namespace
