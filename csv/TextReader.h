#pragma once

#include "csv/CsvFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <cstdint>
#include <memory>

class QIODevice;

// Reads lines of text from a device, decoding block by block as it goes.
// UTF-8 and UTF-16 LE are decoded strictly: bytes that are not valid text throw
// EEncodingError. An ANSI code page decodes every byte. A byte-order mark of the
// chosen encoding at the very start is skipped; nothing else is detected.
// Lines end at CR LF, LF or a lone CR.
class TTextReader
{
public:
    // The device must be open for reading and outlive the reader.
    TTextReader(QIODevice& device, TCodePage codePage);
    ~TTextReader();
    TTextReader(const TTextReader&) = delete;
    TTextReader& operator=(const TTextReader&) = delete;

    // The next line without its line break; the empty text once the data has
    // ended. The view is valid until the next call.
    QStringView ReadLine();
    // True once every character has been returned.
    bool EndOfStream();

private:
    bool Fill();
    void Decode(const char* bytes, qsizetype count);
    void CheckSurrogates(qsizetype from);
    [[noreturn]] void Fail(const QString& message);
    qsizetype LineNumberAt(qsizetype position) const;

    QIODevice& FDevice;
    TCodePage FCodePage;
    std::unique_ptr<QStringDecoder> FDecoder;
    QByteArray FBlock;
    QString FText;          // decoded characters; [FPos, size) not yet returned
    qsizetype FPos = 0;
    bool FDeviceDone = false;
    std::int64_t FLinesRead = 0;
    char16_t FPendingHigh = 0; // a high surrogate at the end of the last UTF-16 block
};

// The code page name or encoding that QStringDecoder should use for codePage.
std::unique_ptr<QStringDecoder> MakeCsvDecoder(TCodePage codePage);

// All lines of a file in the given encoding, read as TCsvFile reads them. A
// decoding error gets the hint to try another code page (see WithCodePageHint).
QStringList ReadCsvLines(const QString& fileName, TCodePage codePage);

// The message a user sees for an encoding error: the decoder's message, ".",
// CR LF and "Try to change Code page.".
QString WithCodePageHint(const QString& decoderMessage);
