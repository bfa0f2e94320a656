#include "csv/TextReader.h"

#include "csv/EncodingCheck.h"
#include "model/AnsiCodePage.h"
#include "model/Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Reading in large blocks keeps the number of read calls and decoder calls low.
constexpr qsizetype kBlockBytes = 64 * 1024;
// The check of a whole file before it is read needs no decoding, so it reads larger blocks.
constexpr qsizetype kCheckBytes = 1024 * 1024;

} // namespace

QStringDecoder CsvDecoder(TCodePage codePage)
{
    switch (codePage) {
    case TCodePage::cpUTF8:
        return QStringDecoder(QStringConverter::Utf8);
    case TCodePage::cpUTF16:
        return QStringDecoder(QStringConverter::Utf16LE);
    default: {
        const QByteArray name = SystemAnsiCodePage();
        QStringDecoder decoder(name.constData());
        if (!decoder.isValid())
            throw EEncodingError(QStringLiteral("The code page %1 is not available").arg(QString::fromLatin1(name)));
        return decoder;
    }
    }
}

// Gives access to whether a multi-byte sequence is still waiting for its end.
class TCsvDecoder : public QStringDecoder
{
public:
    explicit TCsvDecoder(QStringDecoder&& decoder) : QStringDecoder(std::move(decoder)) {}
    bool Incomplete() const { return state.remainingChars != 0; }
};

TCodePage DecideCodePage(QIODevice& device, TCodePage chosen)
{
    if (chosen == TCodePage::cpUTF8 || chosen == TCodePage::cpUTF16)
        return chosen;
    // The whole file decides: one that turns invalid only near its end is still
    // read in the code page from its first line on.
    const qint64 from = device.pos();
    TUtf8Check check;
    QByteArray block(kCheckBytes, Qt::Uninitialized);
    bool valid = true;
    bool first16le = false;
    for (bool first = true;; first = false) {
        const qint64 got = device.read(block.data(), kCheckBytes);
        if (got < 0)
            throw EFileError(ReadErrorMessage(device.errorString()));
        if (got == 0)
            break;
        if (first && QByteArrayView(block.constData(), got).startsWith("\xFF\xFE")) {
            valid = false;
            first16le = true;
            break;
        }
        if (first && QByteArrayView(block.constData(), got).startsWith("\xEF\xBB\xBF"))
            break; // a UTF-8 mark decides, whatever follows
        if (check.Feed(block.constData(), got) >= 0) {
            valid = false;
            break;
        }
    }
    if (!device.seek(from))
        throw EFileError(ReadErrorMessage(device.errorString()));
    if (!valid)
        return first16le ? TCodePage::cpUTF16 : TCodePage::cpDefault;
    return check.Incomplete() ? TCodePage::cpDefault : TCodePage::cpUTF8;
}

TTextReader::TTextReader(QIODevice& device, TCodePage codePage) : FDevice(&device)
{
    if (codePage != TCodePage::cpUTF8 && codePage != TCodePage::cpUTF16) {
        if (device.isSequential()) {
            // The decision reads the data twice; a pipe is read into memory once.
            auto held = std::make_unique<QBuffer>();
            held->setData(device.readAll());
            held->open(QIODevice::ReadOnly);
            FHeld = std::move(held);
            FDevice = FHeld.get();
        }
        codePage = DecideCodePage(*FDevice, codePage);
    }
    FCodePage = codePage;
    FDecoder = std::make_unique<TCsvDecoder>(CsvDecoder(codePage));
}

TTextReader::~TTextReader() = default;

bool TTextReader::EndOfStream()
{
    if (FPos == FEnd && !FDeviceDone)
        Fill();
    return FPos == FEnd && FDeviceDone;
}

QStringView TTextReader::ReadLine()
{
    qsizetype scan = FPos;
    while (true) {
        const char16_t* data = FText.data();
        const qsizetype size = FEnd;
        // The first LF, then the first CR before it: two vectorised searches.
        const QStringView rest(data + scan, size - scan);
        qsizetype end = rest.indexOf(u'\n');
        end = end < 0 ? size : scan + end;
        if (const qsizetype cr = QStringView(data + scan, end - scan).indexOf(u'\r'); cr >= 0)
            end = scan + cr;
        if (end < size) {
            if (data[end] == u'\r' && end + 1 == size && !FDeviceDone) {
                // Whether an LF follows is in the next block.
                const qsizetype relative = end - FPos;
                Fill();
                scan = FPos + relative;
                continue;
            }
            const qsizetype start = FPos;
            FPos = end + 1;
            FBreak = data[end] == u'\n' ? u"\n" : u"\r";
            if (data[end] == u'\r' && FPos < size && data[FPos] == u'\n') {
                ++FPos;
                FBreak = u"\r\n";
            }
            return Return(start, end);
        }
        if (FDeviceDone) {
            const qsizetype start = FPos;
            FPos = size;
            FBreak = {};
            if (start == size)
                return {};
            return Return(start, size);
        }
        const qsizetype relative = size - FPos;
        Fill();
        scan = FPos + relative;
    }
}

QStringView TTextReader::Return(qsizetype start, qsizetype end)
{
    ++FLinesRead;
    const QStringView line(FText.data() + start, end - start);
    if (FPos < FEnd || FDeviceDone)
        return line;
    // EndOfStream has to read on to answer, which reuses FText: keep a copy.
    FLine = line.toString();
    Fill();
    return FLine;
}

void TTextReader::Fill()
{
    std::copy(FText.begin() + FPos, FText.begin() + FEnd, FText.begin());
    FEnd -= FPos;
    FPos = 0;
    const qsizetype before = FEnd;
    while (!FDeviceDone && FEnd == before) {
        FBlock.resize(kBlockBytes);
        const qint64 got = FDevice->read(FBlock.data(), kBlockBytes);
        if (got < 0)
            throw EFileError(ReadErrorMessage(FDevice->errorString()));
        if (got == 0) {
            FDeviceDone = true;
            if (FCodePage == TCodePage::cpUTF8 && FDecoder->Incomplete())
                throw EEncodingError(kIncompleteUtf8Fault);
            if (FCodePage == TCodePage::cpUTF16 && FDecoder->Incomplete())
                throw EEncodingError(kOddUtf16Fault);
            if (FCodePage == TCodePage::cpUTF16 && FPendingHigh)
                FailAt(kUnpairedSurrogateFault, FEnd - 1);
            break;
        }
        const qsizetype old = FEnd;
        const auto needed = size_t(old + FDecoder->requiredSpace(got));
        if (FText.size() < needed)
            FText.resize(std::max(needed, FText.size() * 2));
        const QChar* end = FDecoder->appendToBuffer(reinterpret_cast<QChar*>(FText.data() + old),
                                                    QByteArrayView(FBlock.constData(), got));
        FEnd = reinterpret_cast<const char16_t*>(end) - FText.data();
        if (FCodePage == TCodePage::cpUTF8)
            CheckUtf8(old, got);
        if (FCodePage == TCodePage::cpUTF16)
            CheckSurrogates(old);
    }
}

void TTextReader::CheckUtf8(qsizetype blockText, qsizetype count)
{
    if (FDecoder->hasError()) {
        // The decoder marks the fault with U+FFFD, which the file may also hold
        // as a character of its own: the fault's place comes from the bytes.
        if (const qsizetype fault = Utf8FaultIn(count); fault >= 0)
            FailAtByte(kInvalidUtf8Fault, blockText, fault);
        FailAt(kInvalidUtf8Fault, std::find(FText.begin() + blockText, FText.begin() + FEnd, u'\uFFFD') - FText.begin());
    }
    if (!FDecoder->Incomplete()) {
        FCarried.clear();
        return;
    }
    // A sequence is at most four bytes long, but it may have begun blocks ago.
    FCarried.append(FBlock.constData() + count - std::min<qsizetype>(count, 3), std::min<qsizetype>(count, 3));
    qsizetype lead = FCarried.size() - 1;
    while (lead > 0 && (std::uint8_t(FCarried[lead]) & 0xC0) == 0x80)
        --lead;
    FCarried.remove(0, lead);
}

qsizetype TTextReader::Utf8FaultIn(qsizetype count) const
{
    TUtf8Check check;
    check.Feed(FCarried.constData(), FCarried.size());
    const qint64 fault = check.Feed(FBlock.constData(), count);
    return fault < 0 ? -1 : qsizetype(fault) - FCarried.size();
}

void TTextReader::CheckSurrogates(qsizetype from)
{
    const char16_t* data = FText.data();
    for (qsizetype k = from; k < FEnd; ++k) {
        const char16_t unit = data[k];
        if (FPendingHigh) {
            if (!QChar::isLowSurrogate(unit))
                FailAt(kUnpairedSurrogateFault, k - 1);
            FPendingHigh = false;
        } else if (QChar::isHighSurrogate(unit)) {
            FPendingHigh = true;
        } else if (QChar::isLowSurrogate(unit)) {
            FailAt(kUnpairedSurrogateFault, k);
        }
    }
}

std::int64_t TTextReader::LineEndsBefore(qsizetype position) const
{
    std::int64_t ends = 0;
    const char16_t* data = FText.data();
    for (qsizetype k = FPos; k < position && k < FEnd; ++k) {
        if (data[k] == u'\n' || (data[k] == u'\r' && (k + 1 >= FEnd || data[k + 1] != u'\n')))
            ++ends;
    }
    return ends;
}

void TTextReader::FailAt(const QString& what, qsizetype position) const
{
    // The line the fault is in: the lines returned so far plus the line ends before it.
    Fail(what, FLinesRead + 1 + LineEndsBefore(position));
}

void TTextReader::FailAtByte(const QString& what, qsizetype blockText, qsizetype faultByte) const
{
    // Before the fault the bytes are valid UTF-8, whose line ends are the bytes CR and LF.
    std::int64_t line = FLinesRead + 1 + LineEndsBefore(blockText);
    const char* data = FBlock.constData();
    for (qsizetype k = 0; k < faultByte; ++k) {
        if (data[k] == '\n' || (data[k] == '\r' && (k + 1 >= faultByte || data[k + 1] != '\n')))
            ++line;
    }
    Fail(what, line);
}

void TTextReader::Fail(const QString& what, std::int64_t line)
{
    throw EEncodingError(FaultInLine(what, line));
}

QString FaultInLine(const QString& fault, std::int64_t line)
{
    return QStringLiteral("%1 in line %2").arg(fault).arg(line);
}

QString ReadErrorMessage(const QString& reason)
{
    return QStringLiteral("Cannot read the file. %1").arg(reason);
}

void OpenCsvFile(QFile& file, const QString& fileName)
{
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw EFileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

QStringList ReadCsvLines(const QString& fileName, TCodePage codePage)
{
    QFile file;
    OpenCsvFile(file, fileName);
    QStringList lines;
    try {
        TTextReader reader(file, codePage);
        reader.ReadLines([&lines](QStringView line) { lines.append(line.toString()); });
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }
    return lines;
}

QString WithCodePageHint(const QString& decoderMessage)
{
    return decoderMessage + QStringLiteral(".\r\nTry to change Code page.");
}
