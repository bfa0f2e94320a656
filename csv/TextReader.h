#pragma once

#include "csv/CsvFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;
class QIODevice;
class TBlockDecoder;

// The encoding a file is read in. UTF-8 and UTF-16 LE stay as chosen. For any
// other choice the file decides, as a whole: a UTF-8 byte-order mark gives
// UTF-8, a UTF-16 LE one UTF-16 LE, bytes that are all valid UTF-8 give UTF-8,
// and anything else the system's ANSI code page (cpDefault). The device must
// allow seeking; it is left where it was.
TCodePage DecideCodePage(QIODevice& device, TCodePage chosen);

// Reads lines of text from a device, decoding block by block as it goes: a
// thread of its own reads and decodes a few blocks ahead of the lines asked
// for, and touches the device until the reader is destroyed. UTF-8 and UTF-16
// LE are decoded strictly: bytes that are not valid text throw EEncodingError
// with the decoder's message. The system's ANSI code page decodes every byte;
// it is used only when DecideCodePage gives it. A byte-order mark of the
// encoding read at the very start is skipped. Lines end at CR LF, LF or a lone
// CR.
class TTextReader
{
public:
    // The device must be open for reading and outlive the reader. For a code
    // page other than UTF-8 and UTF-16 LE it is checked first (DecideCodePage).
    TTextReader(QIODevice& device, TCodePage codePage);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // The next line without its line break; the empty text once the data has
    // ended. The view is valid until the next call of ReadLine.
    QStringView ReadLine();
    // The line break that ended the line ReadLine returned last, as it stands
    // in the data ("\r\n", "\n" or "\r"); empty when the data ended the line.
    QStringView LineBreak() const { return FBreak; }
    // True once every character has been returned.
    bool EndOfStream();
    // The encoding the data is read in.
    TCodePage CodePage() const { return FCodePage; }
    // Where in the device the data handed to the lines so far ends, and the
    // device's size (-1 when it has none). The device itself is the read-ahead
    // thread's to use while the reader lives.
    qint64 DevicePos() const { return FDevicePos; }
    qint64 DeviceSize() const { return FDeviceSize; }

    // Calls add(QStringView) for every line of the data, as a CSV document reads
    // them: an empty line read when no data remains is not a line.
    template <typename Add> void ReadLines(Add&& add)
    {
        QStringView line = ReadLine();
        while (!EndOfStream() || !line.isEmpty()) {
            add(line);
            line = ReadLine();
        }
    }

private:
    void Fill();
    // Throws for invalid UTF-8 in the block just decoded (count bytes, their text from blockText on);
    // failed and incomplete are the decoder's state after the block.
    void CheckUtf8(qsizetype blockText, qsizetype count, bool failed, bool incomplete);
    void CheckSurrogates(qsizetype from);
    // Where in FBlock's first count bytes the first invalid UTF-8 byte is, or -1.
    qsizetype Utf8FaultIn(qsizetype count) const;
    std::int64_t LineEndsBefore(qsizetype position) const;
    // Throws EEncodingError for the line of the decoded character at position.
    [[noreturn]] void FailAt(const QString& what, qsizetype position) const;
    // The same for FBlock's byte at faultByte, whose decoded text starts at blockText.
    [[noreturn]] void FailAtByte(const QString& what, qsizetype blockText, qsizetype faultByte) const;
    [[noreturn]] static void Fail(const QString& what, std::int64_t line);
    QStringView Return(qsizetype start, qsizetype end);

    std::unique_ptr<QIODevice> FHeld; // the data of a sequential device, read at once
    TCodePage FCodePage;
    qint64 FDevicePos = 0;
    qint64 FDeviceSize = -1;
    std::unique_ptr<TBlockDecoder> FAhead;
    QByteArray FBlock; // the bytes of the block decoded last
    // The bytes of a UTF-8 sequence that the blocks read so far left unfinished.
    QByteArray FCarried;
    // Decoded characters; those from FPos to FEnd are not returned yet. A plain
    // buffer that is compacted in place, so reading allocates only while lines grow.
    std::vector<char16_t> FText;
    qsizetype FPos = 0;
    qsizetype FEnd = 0;
    QString FLine; // a returned line that had to outlive FText's contents
    QStringView FBreak;
    bool FDeviceDone = false;
    bool FPendingHigh = false; // the last UTF-16 unit decoded was a high surrogate
    std::int64_t FLinesRead = 0;
};

// The faults that strict decoding reports, and where: "<fault> in line <n>".
inline const QString kInvalidUtf8Fault = QStringLiteral("Invalid UTF-8 byte sequence");
inline const QString kIncompleteUtf8Fault = QStringLiteral("Incomplete UTF-8 byte sequence at the end of the file");
inline const QString kOddUtf16Fault = QStringLiteral("Odd number of bytes in UTF-16 text");
inline const QString kUnpairedSurrogateFault = QStringLiteral("Unpaired UTF-16 surrogate");
QString FaultInLine(const QString& fault, std::int64_t line);
// The message for a file that cannot be read on, with the system's reason.
QString ReadErrorMessage(const QString& reason);

// A decoder for the code page; cpDefault (and any value out of range) is the
// system's ANSI code page. EEncodingError when that code page is not available.
QStringDecoder CsvDecoder(TCodePage codePage);

// Opens fileName for reading; EFileError with the system's reason otherwise.
void OpenCsvFile(QFile& file, const QString& fileName);

// All lines of a file in the given encoding, read as TCsvFile reads them. A
// decoding error gets the hint to try another code page (WithCodePageHint).
QStringList ReadCsvLines(const QString& fileName, TCodePage codePage);

// The message a user sees for an encoding error: the decoder's message, ".",
// CR LF and "Try to change Code page.".
QString WithCodePageHint(const QString& decoderMessage);
