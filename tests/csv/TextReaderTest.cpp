/*
 * Checks TTextReader and the CSV loading built on it. The reader reads a device in 64 KiB blocks,
 * skips a leading byte-order mark, decodes by code page and splits lines on CR, LF or CR LF. The
 * table tests compare the lines LinesOf returns, including line ends and characters that straddle
 * a block boundary. The fault tests check each EEncodingError message and the line it names. A
 * failing device and a large buffer check that a read error comes after the lines before it and
 * that reading stops once the reader is dropped. The last tests cover TCsvFile's loaders and the
 * code-page hint that ReadCsvLines adds.
 */
#include "csv/CsvParser.h"
#include "csv/TextReader.h"
#include "model/Errors.h"
#include "tests/csv/CsvTestFiles.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>

namespace {

// lines is the exact list expected, empty lines included.
struct LinesCase
{
    const char* name;
    QByteArray bytes;
    TCodePage codePage;
    QStringList lines;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadLinesTest : public ::testing::TestWithParam<LinesCase>
{
};

TEST_P(ReadLinesTest, SplitsDecodedTextIntoLines)
{
    // Fixes the ANSI locale so that the cpDefault cases decode the same way in every run.
    const TScopedAnsiLocale locale("en_US.UTF-8"); // windows-1252
    EXPECT_EQ(LinesOf(GetParam().bytes, GetParam().codePage), GetParam().lines);
}

// 65535 bytes leave exactly one byte of the first 65536-byte block for whatever follows.
const QByteArray kLongX(65535, 'x');

// A final line break ends the last line without adding one, and a trailing empty line is dropped:
// "a\r\n\r\n" gives only "a", while "\n\n" gives one empty line. LF followed by CR counts as two
// line ends. Only the first mark is skipped; a second one stays as U+FEFF, and a big-endian mark
// read as little-endian becomes U+FFFE. In the block cases, CR is byte 65535, the last of the
// first block, and LF is the first byte of the next. In UTF-16, 32767 units take 65534 bytes, so
// the CR or the high surrogate fills the last two bytes of the block.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLinesTest,
    ::testing::Values(
        LinesCase{"mixed line ends", "a\r\nb\nc\rd", TCodePage::cpUTF8, Utf8List({"a", "b", "c", "d"})},
        LinesCase{"empty lines inside stay", "a\n\n\nb\n", TCodePage::cpUTF8, Utf8List({"a", "", "", "b"})},
        LinesCase{"final line break adds no line", "a\n", TCodePage::cpUTF8, Utf8List({"a"})},
        LinesCase{"a final empty line is not a line", "a\r\n\r\n", TCodePage::cpUTF8, Utf8List({"a"})},
        LinesCase{"two line breaks give one empty line", "\n\n", TCodePage::cpUTF8, Utf8List({""})},
        LinesCase{"CR only", "a\rb\r", TCodePage::cpDefault, Utf8List({"a", "b"})},
        LinesCase{"LF CR is two line ends", "a\n\rb", TCodePage::cpDefault, Utf8List({"a", "", "b"})},
        LinesCase{"no final line break", "a\nb", TCodePage::cpUTF8, Utf8List({"a", "b"})},
        LinesCase{"empty file", "", TCodePage::cpUTF8, QStringList()},
        LinesCase{"a lone line break", "\r\n", TCodePage::cpUTF8, QStringList()},
        LinesCase{"UTF-8 mark is skipped",
                  "\xEF\xBB\xBF"
                  "a\n",
                  TCodePage::cpUTF8, Utf8List({"a"})},
        LinesCase{"only a UTF-8 mark", "\xEF\xBB\xBF", TCodePage::cpUTF8, QStringList()},
        LinesCase{"a second mark is text",
                  "\xEF\xBB\xBF\xEF\xBB\xBF"
                  "a",
                  TCodePage::cpUTF8, QStringList{QString(QChar(0xFEFF)) + u'a'}},
        LinesCase{"UTF-8 mark under the default encoding means UTF-8",
                  "\xEF\xBB\xBF"
                  "a\xC3\xA9",
                  TCodePage::cpDefault, Utf8List({"aé"})},
        LinesCase{"ANSI decodes every byte", "\x80\x81\x9f", TCodePage::cpDefault,
                  QStringList{QString::fromUtf8("€") + QChar(0x81) + QString::fromUtf8("Ÿ")}},
        LinesCase{"out-of-range code page reads as ANSI", "\xE9", TCodePage(255), Utf8List({"é"})},
        LinesCase{"NUL bytes are characters", QByteArray("a\0b\n\0", 5), TCodePage::cpUTF8,
                  QStringList{QStringLiteral("a") + QChar(u'\0') + u'b', QString(QChar(u'\0'))}},
        LinesCase{"UTF-16 with mark", "\xFF\xFE" + Utf16Le(QString::fromUtf8("ž🐴\r\nb")), TCodePage::cpUTF16,
                  Utf8List({"ž🐴", "b"})},
        LinesCase{"UTF-16 without mark", Utf16Le(QStringLiteral("a\rb")), TCodePage::cpUTF16, Utf8List({"a", "b"})},
        LinesCase{"only a UTF-16 mark", "\xFF\xFE", TCodePage::cpUTF16, QStringList()},
        LinesCase{"big-endian mark read as little endian is a character", "\xFE\xFF" + Utf16Le(QStringLiteral("a")),
                  TCodePage::cpUTF16, QStringList{QString(QChar(0xFFFE)) + u'a'}},
        // The reader decodes 64 KiB blocks: these put a line end or a character across a block boundary.
        LinesCase{"CR LF across blocks", kLongX + "\r\nb", TCodePage::cpUTF8,
                  QStringList{QString::fromLatin1(kLongX), QStringLiteral("b")}},
        LinesCase{"CR at the end of a block then text", kLongX + "\rb", TCodePage::cpUTF8,
                  QStringList{QString::fromLatin1(kLongX), QStringLiteral("b")}},
        LinesCase{"CR as the last byte of the file on a block boundary", kLongX + "\r", TCodePage::cpUTF8,
                  QStringList{QString::fromLatin1(kLongX)}},
        LinesCase{"UTF-8 sequence across blocks", kLongX + "\xC5\xBE", TCodePage::cpUTF8,
                  QStringList{QString::fromLatin1(kLongX) + QChar(0x17E)}},
        LinesCase{"UTF-16 CR LF across blocks", Utf16Le(QString(32767, u'y') + QStringLiteral("\r\nb")),
                  TCodePage::cpUTF16, QStringList{QString(32767, u'y'), QStringLiteral("b")}},
        LinesCase{"UTF-16 surrogate pair across blocks", Utf16Le(QString(32767, u'y') + QString::fromUtf8("🐴")),
                  TCodePage::cpUTF16, QStringList{QString(32767, u'y') + QString::fromUtf8("🐴")}}));

// message is the reader's text, without the code-page hint that ReadCsvLines adds.
struct BadBytesCase
{
    const char* name;
    QByteArray bytes;
    TCodePage codePage;
    const char* message;
};

void PrintTo(const BadBytesCase& c, std::ostream* os)
{
    *os << c.name;
}

class BadBytesTest : public ::testing::TestWithParam<BadBytesCase>
{
};

TEST_P(BadBytesTest, IsAnEncodingErrorNamingTheFault)
{
    try {
        // Reaching FAIL means no error was thrown.
        LinesOf(GetParam().bytes, GetParam().codePage);
        FAIL() << "no error";
    } catch (const EEncodingError& error) {
        EXPECT_EQ(error.Message().toStdString(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadBytesTest,
    ::testing::Values(
        BadBytesCase{"lone continuation byte", "ok\n\x80", TCodePage::cpUTF8, "Invalid UTF-8 byte sequence in line 2"},
        BadBytesCase{"overlong slash", "a\r\nb\rc\xC0\xAF", TCodePage::cpUTF8, "Invalid UTF-8 byte sequence in line 3"},
        BadBytesCase{"encoded surrogate", "\xED\xA0\x80", TCodePage::cpUTF8, "Invalid UTF-8 byte sequence in line 1"},
        BadBytesCase{"sequence cut by the end of the file", "a\n\xE2\x82", TCodePage::cpUTF8,
                     "Incomplete UTF-8 byte sequence at the end of the file"},
        BadBytesCase{"UTF-16 mark read as UTF-8",
                     "\xFF\xFE"
                     "a\0",
                     TCodePage::cpUTF8, "Invalid UTF-8 byte sequence in line 1"},
        BadBytesCase{"invalid byte in a later block", kLongX + "\n\n\xFF", TCodePage::cpUTF8,
                     "Invalid UTF-8 byte sequence in line 3"},
        BadBytesCase{"replacement character in the text before the fault", "\xEF\xBF\xBD\nok\n\xFF\n",
                     TCodePage::cpUTF8, "Invalid UTF-8 byte sequence in line 3"},
        BadBytesCase{"fault after a character split between blocks",
                     QByteArray(65533, 'x') + "\n\xE2\x82" + "\xAC\xEF\xBF\xBD\n\xFF", TCodePage::cpUTF8,
                     "Invalid UTF-8 byte sequence in line 3"},
        BadBytesCase{"odd byte count",
                     "\xFF\xFE"
                     "a\0b",
                     TCodePage::cpUTF16, "Odd number of bytes in UTF-16 text"},
        BadBytesCase{"lone high surrogate at the end", Utf16Le(QStringLiteral("a\n")) + QByteArray("\x00\xD8", 2),
                     TCodePage::cpUTF16, "Unpaired UTF-16 surrogate in line 2"},
        BadBytesCase{"lone high surrogate before text",
                     QByteArray("\x00\xD8"
                                "a\0",
                                4),
                     TCodePage::cpUTF16, "Unpaired UTF-16 surrogate in line 1"},
        BadBytesCase{"lone low surrogate", Utf16Le(QStringLiteral("a\r\nb\r\n")) + QByteArray("\x00\xDC", 2),
                     TCodePage::cpUTF16, "Unpaired UTF-16 surrogate in line 3"}));

// A device whose reads fail once the first limit bytes are given out.
class TFailingDevice : public QIODevice
{
public:
    // Opening unbuffered keeps QIODevice from reading ahead into its own buffer, so every read
    // reaches readData.
    TFailingDevice(QByteArray data, qint64 limit) : FData(std::move(data)), FLimit(limit)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Sequential, so the reader cannot seek or rely on a known size.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* to, qint64 most) override
    {
        // Once limit bytes have been given out, every later read fails with -1 and this error
        // string, which the reader puts into its message.
        if (FGiven >= FLimit) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        // Gives the least of what was asked, what remains before the limit and what remains of the
        // data. At the end of the data count is 0, which reads as end of file.
        const qint64 count = std::min({most, FLimit - FGiven, qint64(FData.size()) - FGiven});
        std::copy_n(FData.constData() + FGiven, count, to);
        FGiven += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray FData;
    qint64 FLimit;
    qint64 FGiven = 0;
};

TEST(TextReaderDevice, ReadErrorComesAfterTheLinesBeforeIt)
{
    // Blocks are read ahead of the lines asked for: the error must still come
    // only once every line before it was returned.
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "line " + QByteArray::number(i) + "\n";
    // Cut in the middle of a line, which is then not returned.
    const qsizetype cut = bytes.indexOf('\n', bytes.size() / 2) + 4;
    TFailingDevice device(bytes, cut);
    TTextReader reader(device, TCodePage::cpUTF8);
    int lines = 0;
    try {
        // Each returned line must carry the next number in order; lines counts how many arrived
        // before the error.
        reader.ReadLines([&](QStringView line) {
            EXPECT_EQ(line, QStringLiteral("line %1").arg(lines));
            ++lines;
        });
        FAIL() << "no error";
    } catch (const EFileError& error) {
        // The reader's message is "Cannot read the file. " followed by the device's error string.
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot read the file. Input/output error"));
    }
    // Every complete line before the cut must have been returned, and the partial line must not.
    EXPECT_EQ(lines, bytes.left(cut).count('\n'));
}

TEST(TextReaderDevice, StopsReadingWhenLeftEarly)
{
    // Eight mebibytes of 'x' with a line end at index 3, so the first line is "xxx".
    QByteArray bytes(8 << 20, 'x');
    bytes[3] = '\n';
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    {
        // After the reader is destroyed, the buffer's position shows how much it read. Staying
        // under one mebibyte means one line did not pull in the whole 8 MiB.
        TTextReader reader(buffer, TCodePage::cpUTF8);
        EXPECT_EQ(reader.ReadLine(), QStringLiteral("xxx"));
    }
    // Only a few blocks were read ahead of the line.
    EXPECT_LT(buffer.pos(), 1 << 20);
}

TEST(CsvFileLoad, LoadFromReaderStoresEveryLine)
{
    // A header split by ';', an empty line, and a quoted field that holds ';'.
    QByteArray bytes("h1;h2\r\n\r\n\"a;b\";c\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TTextReader reader(buffer, TCodePage::cpUTF8);
    TCsvFile csv;
    csv.LoadFromReader(reader);
    // No separator was set, so ';' was detected from the content.
    EXPECT_EQ(csv.Separator(), u';');
    ASSERT_EQ(csv.RowCount(), 3);
    // Rows and columns are 1-based, and the empty line still counts as row 2.
    EXPECT_TRUE(csv.GetEmptyRow(2));
    EXPECT_EQ(csv.GetAsString(3, 1), "a;b");
    EXPECT_EQ(csv.GetAsString(3, 2), "c");
}

TEST(CsvFileLoad, LoadFromFileUsesTheEncoding)
{
    TCsvTestDir dir;
    // UTF-16 little-endian text with its mark and a CR LF.
    const QString path = dir.Write(QStringLiteral("x.csv"), "\xFF\xFE" + Utf16Le(QString::fromUtf8("č,ř\r\n")));
    TCsvFile csv;
    csv.LoadFromFile(path, TCodePage::cpUTF16);
    ASSERT_EQ(csv.RowCount(), 1);
    EXPECT_EQ(csv.GetAsString(1, 2), QString::fromUtf8("ř"));
    // A path that does not exist throws EFileError, not an encoding error.
    EXPECT_THROW(csv.LoadFromFile(path + u'x', TCodePage::cpUTF16), EFileError);
}

TEST(ReadCsvLines, AddsTheCodePageHintToEncodingErrors)
{
    TCsvTestDir dir;
    const QString good = dir.Write(QStringLiteral("good.csv"), "a\r\nb");
    // Reads the whole file into a list of lines.
    EXPECT_EQ(ReadCsvLines(good, TCodePage::cpUTF8), Utf8List({"a", "b"}));
    const QString bad = dir.Write(QStringLiteral("bad.csv"), "\xC3");
    try {
        ReadCsvLines(bad, TCodePage::cpUTF8);
        FAIL() << "no error";
    } catch (const EEncodingError& error) {
        // Unlike the reader's own message, ReadCsvLines appends ".\r\nTry to change Code page." to
        // the encoding fault.
        EXPECT_EQ(error.Message(),
                  "Incomplete UTF-8 byte sequence at the end of the file.\r\nTry to change Code page.");
    }
    try {
        // Appending 'x' to a path just written gives a path in the test folder that does not
        // exist.
        ReadCsvLines(dir.Write(QStringLiteral("missing"), "") + u'x', TCodePage::cpUTF8);
        FAIL() << "no error";
    } catch (const EFileError& error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Cannot open file \""))) << error.what();
    }
}

} // namespace
