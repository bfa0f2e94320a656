/*
 * Loads CSV files into account lists through LoadCsvAccounts and checks what comes out, using
 * columns A, B and C for name, login and note. Each non-empty record gives one account that
 * remembers its source row and line. A nameless account gets a title built from the file name and
 * its starting line. Reading faults surface as an Exception with a line-numbered message. The row
 * range decides which records are read, and with cpDefault the file's own bytes decide the
 * encoding. The last two tests drive TCsvRecordReader directly over a buffer to check raw record
 * text, line numbers and fault reporting.
 */
#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/TextReader.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"
#include "tests/csv/RecordCases.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Name from A, login from B, note from C.
TCsvParamRec ThreeColumns(int firstRow = 0, int lastRow = TCsvParamRec::kLastRowEnd)
{
    // Builds on NameAndLogin, which sets UTF-8, a comma separator, name from A and login from B.
    TCsvParamRec params = NameAndLogin(firstRow, lastRow);
    params.Cols.NoteClm = u'C';
    return params;
}

// Missing trailing fields count as empty text, so a short record compares equal to blank account
// fields.
QString Field(const QStringList& fields, int i)
{
    return i < fields.size() ? fields[i] : QString();
}

class LoaderRecords : public ::testing::TestWithParam<TRecordCase>
{
protected:
    TCsvTestDir FDir;
};

// A record whose fields join to empty makes no account, so made advances only past the other
// records. Any accounts loaded before a fault are checked the same way as those of a clean file.
TEST_P(LoaderRecords, MakesOneAccountPerRecord)
{
    const TRecordCase& c = GetParam();
    TCsvParamRec params = ThreeColumns();
    TAccountList accounts;
    std::optional<QString> error;
    try {
        LoadCsvAccounts(FDir.Write(QStringLiteral("cases.csv"), c.Bytes), params, accounts);
    } catch (const Exception& e) {
        error = e.Message();
    }

    if (c.Fault == TCsvFault::None) {
        EXPECT_FALSE(error.has_value()) << error->toStdString();
    } else {
        ASSERT_TRUE(error.has_value());
        // The message is the reader's generic text, then a full stop and CR LF, then the fault's
        // own line-numbered text.
        EXPECT_EQ(*error, kCsvReadErrorMessage + QStringLiteral(".\r\n") + CsvFaultText(c.Fault, c.FaultLine));
    }
    size_t made = 0;
    for (const TExpectedRecord& record : c.Records) {
        if (record.Fields.join(QString()).isEmpty())
            continue;
        ASSERT_LT(made, accounts.size());
        const TKeePass2VmrEntry& account = *accounts[made++];
        const QString name = Field(record.Fields, 0);
        EXPECT_EQ(account.Title(), name.isEmpty() ? QStringLiteral("cases - Line %1").arg(record.Line) : name);
        EXPECT_EQ(account.UserName(), Field(record.Fields, 1));
        EXPECT_EQ(account.Notes(), Field(record.Fields, 2));
        EXPECT_EQ(account.SourceLine(), record.Line);
    }
    EXPECT_EQ(accounts.size(), made);
}

INSTANTIATE_TEST_SUITE_P(Files, LoaderRecords, ::testing::ValuesIn(RecordCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CsvRecords, ErrorLinesAreEnglishAfterTheReadersMessage)
{
    EXPECT_EQ(CsvRecordErrorMessage(TCsvFault::TextAfterQuote, 62),
              kCsvReadErrorMessage + QStringLiteral(".\r\nLine 62: text after a closing quote."));
    EXPECT_EQ(CsvFaultText(TCsvFault::OpenQuote, 15), "Line 15: a quoted field is never closed.");
}

class CsvRecordsLoad : public ::testing::Test
{
protected:
    // Writes the bytes to f.csv and loads them. Any Exception reaches the test, so EXPECT_THROW
    // can see it.
    TAccountList Load(const QByteArray& bytes, TCsvParamRec params)
    {
        TAccountList accounts;
        LoadCsvAccounts(FDir.Write(QStringLiteral("f.csv"), bytes), params, accounts);
        return accounts;
    }
    TCsvTestDir FDir;
};

TEST_F(CsvRecordsLoad, RowsCountRecordsAndNamesCountLines)
{
    const QByteArray bytes = "h,l\n,\"x\ny\"\n\"r3\nstill r3\",z\n,w\n";
    const TAccountList all = Load(bytes, ThreeColumns());
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1]->Title(), "f - Line 2");
    EXPECT_EQ(all[3]->Title(), "f - Line 6");
    EXPECT_EQ(all[3]->SourceRow(), 4);
    EXPECT_EQ(all[3]->SourceLine(), 6);

    // A record that crosses the end row is read whole; the next one is not read.
    const TAccountList upTo3 = Load(bytes, ThreeColumns(3, 3));
    ASSERT_EQ(upTo3.size(), 1u);
    EXPECT_EQ(upTo3[0]->Title(), "r3\nstill r3");
    EXPECT_EQ(upTo3[0]->SourceRow(), 3);
}

TEST_F(CsvRecordsLoad, AFieldLeftOpenFailsEvenBeforeTheRangeButNotAfterIt)
{
    // Opened before the range, it would hide the range's rows.
    EXPECT_THROW(Load("\"a\nb\nc\n", ThreeColumns(2, 3)), Exception);
    EXPECT_EQ(Load("a\nb\n\"c\nd\n", ThreeColumns(1, 2)).size(), 2u);
}

struct EncodingCase
{
    const char* name;
    const char* locale; // of the ANSI code page
    QByteArray bytes;
    QString first; // the first and last account names
    QString last;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.name;
}

// Writes that many valid UTF-8 lines, then one line starting with a byte that is not valid UTF-8.
// With 100000 lines, the expected first title "W1Â§H1" shows that the late bad byte decides the
// encoding of the whole file.
QByteArray ValidThenBad(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += "W1\xC2\xA7H1,x\r\n";
    return bytes + "\x8A,y\r\n";
}

class DefaultEncoding : public CsvRecordsLoad, public ::testing::WithParamInterface<EncodingCase>
{
};

// With cpDefault, a UTF-8 or UTF-16LE byte-order mark picks that encoding, and valid UTF-8 without
// a mark is read as UTF-8. Otherwise the single-byte page tied to the locale is used, which for
// cs_CZ reads 0x8A as Š.
TEST_P(DefaultEncoding, TheFileDecides)
{
    const EncodingCase& c = GetParam();
    const TScopedAnsiLocale locale(c.locale);
    TCsvParamRec params = ThreeColumns();
    params.CodePage = TCodePage::cpDefault;
    const TAccountList accounts = Load(c.bytes, params);
    ASSERT_FALSE(accounts.empty());
    EXPECT_EQ(accounts.front()->Title(), c.first);
    EXPECT_EQ(accounts.back()->Title(), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DefaultEncoding,
    ::testing::Values(
        EncodingCase{"Utf8Mark", "cs_CZ.UTF-8", "\xEF\xBB\xBF\xC5\x98\x65\xC5\x99icha!,x\nb", QString::fromUtf8("Řeřicha!"),
                     "b"},
        EncodingCase{"Utf16LeMark", "cs_CZ.UTF-8", "\xFF\xFE" + Utf16Le(u"\u0158e\u0159icha!,x\r\n\U0001F511"),
                     QString::fromUtf8("Řeřicha!"), QString::fromUtf8("🔑")},
        EncodingCase{"Utf8WithoutMark", "cs_CZ.UTF-8", "W1\xC2\xA7H1,x\n\xD0\x96,y", QString::fromUtf8("W1§H1"),
                     QString::fromUtf8("Ж")},
        EncodingCase{"Windows1250", "cs_CZ.UTF-8", "\x8A\xE1rka,x\n", QString::fromUtf8("Šárka"),
                     QString::fromUtf8("Šárka")},
        EncodingCase{"OneBadByteLateInABigFile", "cs_CZ.UTF-8", ValidThenBad(100000), QString::fromUtf8("W1Â§H1"),
                     QString::fromUtf8("Š")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CsvRecordReader, HandsBackEachRecordAsItStandsInTheFile)
{
    // The bytes mix CR LF, a blank CR LF line, a lone CR inside quotes and a lone CR as a record
    // end, and the last record has no line end.
    const QByteArray bytes = "a,\"x\r\ny\"\r\n\r\nb,\"1\r2\"\rlast";
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TTextReader text(buffer, TCodePage::cpUTF8);
    TCsvRecordReader records(text, QChar(), kCsvQuote);
    QStringList raw;
    QList<std::int64_t> lines;
    while (records.Next()) {
        raw << records.Raw();
        lines << records.Line();
        // Row is 1-based and counts records, so it must equal the number collected so far.
        EXPECT_EQ(records.Row(), raw.size());
        EXPECT_EQ(records.Fault(), TCsvFault::None);
    }
    EXPECT_EQ(raw, QStringList({"a,\"x\r\ny\"\r\n", "\r\n", "b,\"1\r2\"\r", "last"}));
    // Raw keeps every line end, so joining the raw texts gives back the exact input bytes.
    EXPECT_EQ(raw.join(QString()).toUtf8(), bytes);
    EXPECT_EQ(lines, QList<std::int64_t>({1, 3, 4, 6}));
    // A null separator was passed in, yet the reader reports a comma after reading.
    EXPECT_EQ(records.Separator(), u',');
}

// An unclosed quote is reported as a fault on the record rather than thrown. FaultLine is the line
// where the quote opened, and Text is the record without its final line end. No record follows it.
TEST(CsvRecordReader, ALeftOpenFieldNamesTheLineItOpenedOn)
{
    QBuffer buffer;
    buffer.setData("a\nb,\"c\nd\n");
    buffer.open(QIODevice::ReadOnly);
    TTextReader text(buffer, TCodePage::cpUTF8);
    TCsvRecordReader records(text, u',', kCsvQuote);
    ASSERT_TRUE(records.Next());
    ASSERT_TRUE(records.Next());
    EXPECT_EQ(records.Fault(), TCsvFault::OpenQuote);
    EXPECT_EQ(records.FaultLine(), 2);
    EXPECT_EQ(records.Text(), u"b,\"c\nd");
    EXPECT_FALSE(records.Next());
}

} // namespace
