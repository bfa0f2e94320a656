/*
 * Checks the preview's reading and record splitting against the loader's. For each byte case,
 * ReadPreviewLines and ReadCsvLines read the same file. Either both throw EEncodingError with the
 * same message, with the loader adding the code page hint, or the preview's first kShown lines,
 * without their breaks, equal the loader's. The records built by PreviewRows are compared with the
 * shared record cases, and a faulty record becomes one row that names the fault and its line.
 * Other tests cover the line limit, regrouping when the separator changes, choosing the default
 * encoding, and a missing file.
 */
#include "dialogs/PreviewLines.h"

#include "csv/CsvRecords.h"
#include "csv/TextReader.h"
#include "tests/csv/RecordCases.h"
#include "model/Errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The number of preview rows, the same as the 18 rows the dialog's grid shows.
constexpr int kShown = 18;

struct TCase
{
    const char* name;
    std::string bytes;
    // 0 is the default, 1 is UTF-8 and 2 is UTF-16, matching the code page chosen for the loader
    // in the test below.
    int encodingPos;
    // The message expected from both readers, before the hint; empty for none.
    const char* fault;
};

// Gives "text1\n" through "textN\n".
std::string Lines(int count, const std::string& text)
{
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines += text + std::to_string(i) + "\n";
    return lines;
}

// A block of ASCII that ends one byte short of the reader's 256 KiB blocks.
std::string UpToBlockEnd()
{
    // A two-byte sequence written right after this string has its first byte at the end of one
    // block and its second byte in the next block.
    return std::string(256 * 1024 - 1, 'a');
}

// Low byte first, without a byte order mark. Lone surrogate units pass through as they are, so
// faulty UTF-16 can be built.
std::string Utf16(const std::u16string& text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    return bytes;
}

// The preview keeps each line's break; the loader's reader gives lines without.
QStringList WithoutBreaks(QStringList lines)
{
    for (QString& line : lines) {
        // Removes every trailing \r and \n, so "\r\n" and a lone "\r" both leave nothing behind.
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

struct TOutcome
{
    QStringList lines;
    std::optional<QString> encodingError;
};

// Catches only EEncodingError. Any other exception, such as EFileError, escapes and fails the
// test.
template <class Read> TOutcome Outcome(Read&& read)
{
    try {
        return {read(), std::nullopt};
    } catch (const EEncodingError& error) {
        return {{}, error.Message()};
    }
}

class PreviewLinesTest : public testing::TestWithParam<TCase>
{
protected:
    QString Write(const std::string& bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("preview.csv"));
        QFile file(path);
        // EXPECT is used here because ASSERT cannot return from a function that returns a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    QTemporaryDir FDir;
};

// The preview must fail exactly where the loader fails, with the same words,
// and otherwise show the loader's first lines.
TEST_P(PreviewLinesTest, AgreesWithTheLoadersReader)
{
    const TCase& c = GetParam();
    const QString path = Write(c.bytes);
    const TCodePage codePage =
        c.encodingPos == 1 ? TCodePage::cpUTF8 : (c.encodingPos == 2 ? TCodePage::cpUTF16 : TCodePage::cpDefault);

    const TOutcome preview = Outcome([&] { return ReadPreviewLines(path, c.encodingPos, kShown); });
    const TOutcome loader = Outcome([&] { return ReadCsvLines(path, codePage); });

    // fault is never null, so a non-empty string means a failure is expected.
    if (*c.fault) {
        ASSERT_TRUE(preview.encodingError.has_value());
        EXPECT_EQ(preview.encodingError->toStdString(), c.fault);
        ASSERT_TRUE(loader.encodingError.has_value());
        // The loader's message must equal the preview's message with the hint added.
        EXPECT_EQ(WithCodePageHint(*preview.encodingError), *loader.encodingError);
    } else {
        ASSERT_FALSE(preview.encodingError.has_value()) << preview.encodingError->toStdString();
        ASSERT_FALSE(loader.encodingError.has_value());
        // The loader reads every line, so its list is cut to kShown before the comparison.
        EXPECT_EQ(WithoutBreaks(preview.lines), loader.lines.mid(0, kShown));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, PreviewLinesTest,
    testing::Values(
        TCase{"Utf8MixedScriptsAndMark", "\xEF\xBB\xBF\xC5\xA0\xC3\xA1rka;\xF0\x9F\x94\x91\r\nb\rc\n\nd", 1, ""},
        TCase{"Utf8LoneContinuation", "ok\n\x80", 1, "Invalid UTF-8 byte sequence in line 2"},
        TCase{"Utf8Overlong", "a\r\nb\r\xC0\xAF", 1, "Invalid UTF-8 byte sequence in line 3"},
        TCase{"Utf8OverlongThreeBytes", "\xE0\x80\x80", 1, "Invalid UTF-8 byte sequence in line 1"},
        TCase{"Utf8Surrogate", "x\n\xED\xA0\x80", 1, "Invalid UTF-8 byte sequence in line 2"},
        TCase{"Utf8AboveUnicode", "\xF4\x90\x80\x80", 1, "Invalid UTF-8 byte sequence in line 1"},
        TCase{"Utf8LeadBeforeLineBreak", "\xC5\n\n", 1, "Invalid UTF-8 byte sequence in line 1"},
        TCase{"Utf8ReplacementCharacterBeforeFault", "\xEF\xBF\xBD\nok\n\xFF\n", 1,
              "Invalid UTF-8 byte sequence in line 3"},
        TCase{"Utf8TruncatedAtEnd", "abc\xE2\x82", 1, "Incomplete UTF-8 byte sequence at the end of the file"},
        TCase{"Utf8FaultFarBelowShownLines", Lines(40, "line") + "\xE8\n", 1, "Invalid UTF-8 byte sequence in line 41"},
        TCase{"Utf8CharacterAcrossBlocks", UpToBlockEnd() + "\xC5\xA0\n" + Lines(30, "x"), 1, ""},
        TCase{"Utf8FaultAcrossBlocks", UpToBlockEnd() + "\xC5\x41", 1, "Invalid UTF-8 byte sequence in line 1"},
        TCase{"Utf16PairAndMark", "\xFF\xFE" + Utf16(u"a\U0001F511;b\r\nc"), 2, ""},
        TCase{"Utf16LoneLow", Utf16(u"a\nb\n\xDC00"), 2, "Unpaired UTF-16 surrogate in line 3"},
        TCase{"Utf16HighThenText",
              Utf16(u"a\r\xD800"
                    u"b"),
              2, "Unpaired UTF-16 surrogate in line 2"},
        TCase{"Utf16HighAtEnd", Utf16(u"a\n\xD83D"), 2, "Unpaired UTF-16 surrogate in line 2"},
        TCase{"Utf16OddLength", Utf16(u"ab") + "c", 2, "Odd number of bytes in UTF-16 text"},
        TCase{"AnsiTakesEveryByte", Lines(30, "\xE8\x80\xFF") + "\xC0\xAF", 0, ""},
        TCase{"DefaultUtf8MarkMeansUtf8", "\xEF\xBB\xBF\xC5\xA0;b\r\n", 0, ""},
        TCase{"DefaultUtf16MarkMeansUtf16", "\xFF\xFE" + Utf16(u"\u0160;b\r\nc"), 0, ""},
        TCase{"DefaultValidUtf8MeansUtf8", Lines(30, "\xC5\xA0x"), 0, ""},
        TCase{"DefaultOneLateBadByteMeansTheCodePage", Lines(30, "\xC5\xA0x") + UpToBlockEnd() + "\xE8\n", 0, ""}),
    [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.name); });

TEST(PreviewLines, KeepsOnlyTheLeadingLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Lines(100, "row").c_str());
    file.close();

    // Stops after three lines and keeps each line's break.
    const QStringList lines = ReadPreviewLines(path, 1, 3);
    EXPECT_EQ(lines, QStringList({"row1\n", "row2\n", "row3\n"}));
}

class PreviewRecordsTest : public testing::TestWithParam<TRecordCase>
{
};

// Every record the loader reads is a row of the preview, and a record the
// loader rejects is a row that names the same fault on the same line.
TEST_P(PreviewRecordsTest, AgreesWithTheLoader)
{
    const TRecordCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cases.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.Bytes);
    file.close();

    const QList<TPreviewRow> rows = PreviewRows(ReadPreviewLines(path, 0, kShown), u',', kShown, 26);
    // Assumes each record case fits within the kShown rows.
    ASSERT_GE(rows.size(), qsizetype(c.Records.size()));
    for (size_t i = 0; i < c.Records.size(); ++i) {
        EXPECT_EQ(rows[qsizetype(i)].Line, c.Records[i].Line) << i;
        EXPECT_EQ(rows[qsizetype(i)].Fields, c.Records[i].Fields) << i;
        EXPECT_EQ(rows[qsizetype(i)].Fault, TCsvFault::None) << i;
    }
    if (c.Fault != TCsvFault::None) {
        ASSERT_GT(rows.size(), qsizetype(c.Records.size()));
        const TPreviewRow& bad = rows[qsizetype(c.Records.size())];
        EXPECT_EQ(bad.Fault, c.Fault);
        EXPECT_EQ(bad.FaultLine, c.FaultLine);
        // The rejected record is shown whole, as a single field.
        EXPECT_EQ(bad.Fields.size(), 1);
    } else {
        EXPECT_EQ(rows.size(), qsizetype(c.Records.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PreviewRecordsTest, testing::ValuesIn(RecordCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PreviewRecords, ASeparatorChangeRegroupsTheLinesHeld)
{
    // With semicolons the quote opens a field over two lines; with commas it is text.
    const QStringList lines{"a;\"b,c\n", "d\";e\n", "f\n"};
    // With ';' the quote joins the first two lines into one record, giving two records. With ','
    // it is plain text, so all three lines are records.
    EXPECT_EQ(PreviewRecords(lines, u';', 18).size(), 2);
    EXPECT_EQ(PreviewRecords(lines, u',', 18).size(), 3);
}

TEST(PreviewLines, ReadsEnoughLinesForEverySeparator)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quotes.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Under a comma every record spans two lines; under a tab each line is one.
    file.write(Lines(10, "a,\"q\n\"").c_str());
    file.close();
    // The limit counts records, not lines. Enough lines are read that 4 records form even when
    // each record takes two lines.
    const QStringList lines = ReadPreviewLines(path, 1, 4);
    EXPECT_EQ(PreviewRecords(lines, u',', 4).size(), 4);
    EXPECT_EQ(PreviewRecords(lines, u'\t', 4).size(), 4);
}

TEST(PreviewLines, TheDefaultEncodingFollowsTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.csv"));
    // One text in three forms: without a mark, with a UTF-8 mark, and as UTF-16 with a mark. The
    // length 6 is given because of the zero bytes. Each form must give the same single line.
    for (const QByteArray& bytes : {QByteArray("\xC5\xA0\n"), QByteArray("\xEF\xBB\xBF\xC5\xA0\n"),
                                    QByteArray("\xFF\xFE\x60\x01\n\0", 6)}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_EQ(ReadPreviewLines(path, 0, kShown), QStringList{QString::fromUtf8("\xC5\xA0\n")});
    }
}

TEST(PreviewLines, MissingFileIsAFileError)
{
    QTemporaryDir dir;
    // A missing file throws EFileError rather than an encoding error.
    EXPECT_THROW(ReadPreviewLines(dir.filePath(QStringLiteral("none.csv")), 1, 3), EFileError);
}

} // namespace
