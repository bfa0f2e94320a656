#include "csv/TextReader.h"

#include "csv/EncodingCheck.h"
#include "model/AnsiCodePage.h"
#include "model/Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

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

// Reads the device block by block and decodes each block on a thread of its
// own, a few blocks ahead of the one taken, so that the thread making lines
// and records of the text does not wait for either. It stops after the end of
// the data or a read error. The taker finds a read error, a fault in the text
// and the end in the block they come with, and reports them when it gets
// there, as if it had read the block itself.
class TBlockDecoder
{
public:
    struct TBlock
    {
        QByteArray Bytes;
        std::vector<char16_t> Text; // only the first Length units are the block's
        qsizetype Length = 0;
        qint64 Got = 0;          // bytes read; 0 at the end of the data, -1 for a read error
        QString ReadError;       // the device's reason when Got is -1
        bool Failed = false;     // the decoder met bytes that are not valid text
        bool Incomplete = false; // a multi-byte sequence or UTF-16 unit waits for its end
    };

    TBlockDecoder(QIODevice& device, QStringDecoder&& decoder)
        : FDevice(device), FDecoder(std::move(decoder)), FThread([this] { Run(); })
    {
    }
    ~TBlockDecoder()
    {
        {
            const std::lock_guard lock(FMutex);
            FStop = true;
        }
        FRoom.notify_one();
        FThread.join();
    }
    TBlockDecoder(const TBlockDecoder&) = delete;
    TBlockDecoder& operator=(const TBlockDecoder&) = delete;

    // The next block, once it is decoded.
    TBlock Take()
    {
        std::unique_lock lock(FMutex);
        FReadyOne.wait(lock, [this] { return !FReady.empty(); });
        TBlock block = std::move(FReady.front());
        FReady.pop_front();
        lock.unlock();
        FRoom.notify_one();
        return block;
    }
    // A block taken and done with, whose buffers the next blocks reuse.
    void GiveBack(TBlock&& block)
    {
        const std::lock_guard lock(FMutex);
        FSpare.push_back(std::move(block));
    }

private:
    // Blocks decoded and not yet taken: enough that a short stall on either
    // side does not stop the other, few enough that the memory does not show.
    static constexpr std::size_t kAhead = 4;

    void Run()
    {
        for (;;) {
            TBlock block;
            {
                std::unique_lock lock(FMutex);
                FRoom.wait(lock, [this] { return FStop || FReady.size() < kAhead; });
                if (FStop)
                    return;
                if (!FSpare.empty()) {
                    block = std::move(FSpare.back());
                    FSpare.pop_back();
                }
            }
            const bool last = Decode(block);
            {
                const std::lock_guard lock(FMutex);
                FReady.push_back(std::move(block));
            }
            FReadyOne.notify_one();
            if (last)
                return;
        }
    }
    // Reads and decodes one block; true when nothing is to follow it.
    bool Decode(TBlock& block)
    {
        block.Bytes.resize(kBlockBytes);
        block.Got = FDevice.read(block.Bytes.data(), kBlockBytes);
        if (block.Got <= 0) {
            if (block.Got < 0)
                block.ReadError = FDevice.errorString();
            block.Length = 0;
            block.Failed = false;
            block.Incomplete = FDecoder.Incomplete();
            return true;
        }
        const auto needed = size_t(FDecoder.requiredSpace(block.Got));
        if (block.Text.size() < needed)
            block.Text.resize(needed);
        const QChar* end = FDecoder.appendToBuffer(reinterpret_cast<QChar*>(block.Text.data()),
                                                   QByteArrayView(block.Bytes.constData(), block.Got));
        block.Length = reinterpret_cast<const char16_t*>(end) - block.Text.data();
        block.Failed = FDecoder.hasError();
        block.Incomplete = FDecoder.Incomplete();
        return false;
    }

    QIODevice& FDevice;
    TCsvDecoder FDecoder;
    std::mutex FMutex;
    std::condition_variable FReadyOne; // a block was decoded
    std::condition_variable FRoom;     // a block was taken, or the reader is done
    std::deque<TBlock> FReady;
    std::vector<TBlock> FSpare;
    bool FStop = false;
    // Last: it starts once everything it uses is made.
    std::thread FThread;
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

TTextReader::TTextReader(QIODevice& device, TCodePage codePage)
{
    QIODevice* source = &device;
    if (codePage != TCodePage::cpUTF8 && codePage != TCodePage::cpUTF16) {
        if (device.isSequential()) {
            // The decision reads the data twice; a pipe is read into memory once.
            auto held = std::make_unique<QBuffer>();
            held->setData(device.readAll());
            held->open(QIODevice::ReadOnly);
            FHeld = std::move(held);
            source = FHeld.get();
        }
        codePage = DecideCodePage(*source, codePage);
    }
    FCodePage = codePage;
    FDevicePos = source->pos();
    FDeviceSize = source->isSequential() ? -1 : source->size();
    FAhead = std::make_unique<TBlockDecoder>(*source, CsvDecoder(codePage));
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
        TBlockDecoder::TBlock block = FAhead->Take();
        if (block.Got < 0)
            throw EFileError(ReadErrorMessage(block.ReadError));
        if (block.Got == 0) {
            FDeviceDone = true;
            if (FCodePage == TCodePage::cpUTF8 && block.Incomplete)
                throw EEncodingError(kIncompleteUtf8Fault);
            if (FCodePage == TCodePage::cpUTF16 && block.Incomplete)
                throw EEncodingError(kOddUtf16Fault);
            if (FCodePage == TCodePage::cpUTF16 && FPendingHigh)
                FailAt(kUnpairedSurrogateFault, FEnd - 1);
            break;
        }
        const qint64 got = block.Got;
        FDevicePos += got;
        const qsizetype old = FEnd;
        const auto needed = size_t(old + block.Length);
        if (FText.size() < needed)
            FText.resize(std::max(needed, FText.size() * 2));
        std::copy_n(block.Text.data(), block.Length, FText.data() + old);
        FEnd = old + block.Length;
        // The block's bytes stay for locating a fault in them; the ones they replace go back.
        FBlock.swap(block.Bytes);
        const bool failed = block.Failed;
        const bool incomplete = block.Incomplete;
        FAhead->GiveBack(std::move(block));
        if (FCodePage == TCodePage::cpUTF8)
            CheckUtf8(old, got, failed, incomplete);
        if (FCodePage == TCodePage::cpUTF16)
            CheckSurrogates(old);
    }
}

void TTextReader::CheckUtf8(qsizetype blockText, qsizetype count, bool failed, bool incomplete)
{
    if (failed) {
        // The decoder marks the fault with U+FFFD, which the file may also hold
        // as a character of its own: the fault's place comes from the bytes.
        if (const qsizetype fault = Utf8FaultIn(count); fault >= 0)
            FailAtByte(kInvalidUtf8Fault, blockText, fault);
        FailAt(kInvalidUtf8Fault, std::find(FText.begin() + blockText, FText.begin() + FEnd, u'\uFFFD') - FText.begin());
    }
    if (!incomplete) {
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
