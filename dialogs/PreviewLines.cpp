#include "dialogs/PreviewLines.h"

#include "csv/CsvFiles.h"
#include "csv/EncodingCheck.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr qsizetype kBlockBytes = 256 * 1024;

TCodePage CodePageAt(int EncodingPos)
{
    switch (EncodingPos) {
    case 1:
        return TCodePage::cpUTF8;
    case 2:
        return TCodePage::cpUTF16;
    default:
        return TCodePage::cpDefault;
    }
}

// Splits decoded text into lines while fewer than the wanted number are held.
class TLineSplitter
{
public:
    explicit TLineSplitter(int MaxLines) : FMaxLines(MaxLines) {}

    bool Full() const { return FLines.size() >= FMaxLines; }

    void Feed(QStringView Text)
    {
        qsizetype pos = 0;
        if (FSkipLf && !Text.isEmpty()) {
            FSkipLf = false;
            if (Text.front() == u'\n')
                pos = 1;
        }
        while (!Full() && pos < Text.size()) {
            qsizetype end = pos;
            while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
                ++end;
            FCurrent += Text.sliced(pos, end - pos);
            if (end == Text.size())
                return;
            FLines << FCurrent;
            FCurrent.clear();
            if (Text[end] == u'\r') {
                if (end + 1 == Text.size())
                    FSkipLf = true;
                else if (Text[end + 1] == u'\n')
                    ++end;
            }
            pos = end + 1;
        }
    }

    // As a CSV document reads lines: text after the last line break is a line,
    // nothing after it is none.
    QStringList Finish()
    {
        if (!Full() && !FCurrent.isEmpty())
            FLines << FCurrent;
        return FLines;
    }

private:
    int FMaxLines;
    QStringList FLines;
    QString FCurrent;
    bool FSkipLf = false;
};

// The line (from 1) that the byte at offset lies in: the file is read again up
// to it, counting the line breaks (CR LF, LF, lone CR) in units of unitBytes.
qint64 LineAt(QFile& file, qint64 offset, int unitBytes)
{
    if (!file.seek(0))
        return 0;
    qint64 ends = 0;
    bool afterCr = false;
    qint64 pos = 0;
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    while (pos + unitBytes <= offset) {
        const qint64 got = file.read(block.data(), std::min<qint64>(kBlockBytes, offset - pos));
        if (got <= 0)
            break;
        const auto* data = reinterpret_cast<const std::uint8_t*>(block.constData());
        for (qint64 i = 0; i + unitBytes <= got; i += unitBytes) {
            const unsigned unit = unitBytes == 2 ? unsigned(data[i] | (data[i + 1] << 8)) : data[i];
            if (unit == u'\n' || afterCr)
                ++ends;
            afterCr = unit == u'\r';
            if (afterCr && unit == u'\n')
                afterCr = false;
        }
        pos += got;
    }
    return ends + (afterCr ? 1 : 0) + 1;
}

[[noreturn]] void FailAt(QFile& file, const QString& what, qint64 offset, int unitBytes)
{
    throw EEncodingError(FaultInLine(what, LineAt(file, offset, unitBytes)));
}

} // namespace

QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxLines)
{
    QFile file;
    OpenCsvFile(file, FileName);
    const TCodePage codePage = CodePageAt(EncodingPos);
    QStringDecoder decoder = CsvDecoder(codePage);
    TLineSplitter lines(MaxLines);
    TUtf8Check utf8;
    TUtf16Check utf16;

    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), kBlockBytes);
        if (got < 0)
            throw EFileError(ReadErrorMessage(file.errorString()));
        if (got == 0)
            break;
        const QByteArrayView bytes(block.constData(), got);
        // Only the lines shown are decoded; the rest of a UTF file is checked
        // byte by byte, which is what makes a large file quick to preview.
        if (codePage == TCodePage::cpUTF8) {
            if (const qint64 fault = utf8.Feed(bytes.data(), bytes.size()); fault >= 0)
                FailAt(file, kInvalidUtf8Fault, fault, 1);
        } else if (codePage == TCodePage::cpUTF16) {
            if (const qint64 fault = utf16.Feed(bytes.data(), bytes.size()); fault >= 0)
                FailAt(file, kUnpairedSurrogateFault, fault, 2);
        }
        if (!lines.Full())
            lines.Feed(QString(decoder.decode(bytes)));
        else if (codePage == TCodePage::cpDefault)
            break; // an ANSI code page decodes every byte: there is nothing left to check
    }
    if (codePage == TCodePage::cpUTF8 && utf8.Incomplete())
        throw EEncodingError(kIncompleteUtf8Fault);
    if (codePage == TCodePage::cpUTF16 && utf16.OddLength())
        throw EEncodingError(kOddUtf16Fault);
    if (codePage == TCodePage::cpUTF16 && utf16.PendingHigh() >= 0)
        FailAt(file, kUnpairedSurrogateFault, utf16.PendingHigh(), 2);
    return lines.Finish();
}
