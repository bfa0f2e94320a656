#include "dialogs/PreviewLines.h"

#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/EncodingCheck.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace {

constexpr qsizetype kBlockBytes = 256 * 1024;

bool StartsWithUtf8Mark(QFile& file)
{
    const qint64 from = file.pos();
    const QByteArray start = file.read(3);
    file.seek(from);
    return start == "\xEF\xBB\xBF";
}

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

// Splits decoded text into lines, each kept with its line break, until the
// lines held make MaxRecords records under each of the three separators: a
// record's end depends on the separator, and the preview changes separators
// without reading the file again.
class TLineSplitter
{
public:
    explicit TLineSplitter(int MaxRecords) : FMaxRecords(MaxRecords) {}

    bool Full() const
    {
        return std::all_of(FTrackers.begin(), FTrackers.end(), [](const TTracker& t) { return t.Done; });
    }

    void Feed(QStringView Text)
    {
        qsizetype pos = 0;
        if (FPendingCr && !Text.isEmpty()) {
            FPendingCr = false;
            const bool lf = Text.front() == u'\n';
            Push(lf ? u"\r\n" : u"\r");
            pos = lf ? 1 : 0;
        }
        while (!Full() && pos < Text.size()) {
            qsizetype end = pos;
            while (end < Text.size() && Text[end] != u'\r' && Text[end] != u'\n')
                ++end;
            FCurrent += Text.sliced(pos, end - pos);
            if (end == Text.size())
                return;
            if (Text[end] == u'\n') {
                Push(u"\n");
                pos = end + 1;
            } else if (end + 1 == Text.size()) {
                FPendingCr = true; // whether an LF follows is in the next block
                return;
            } else if (Text[end + 1] == u'\n') {
                Push(u"\r\n");
                pos = end + 2;
            } else {
                Push(u"\r");
                pos = end + 1;
            }
        }
    }

    // As a CSV document reads lines: text after the last line break is a line,
    // nothing after it is none.
    QStringList Finish()
    {
        if (FPendingCr)
            Push(u"\r");
        else if (!Full() && !FCurrent.isEmpty())
            Push({});
        return FLines;
    }

private:
    // Where the records under one separator stand.
    struct TTracker
    {
        QChar Separator;
        TCsvScanState State = TCsvScanState::FieldStart;
        int Records = 0;
        std::int64_t Lines = 0; // of the record still open
        qsizetype Chars = 0;
        bool Done = false;
    };

    void Push(QStringView Break)
    {
        for (TTracker& t : FTrackers) {
            if (!t.Done)
                Track(t, FCurrent, Break);
        }
        FCurrent += Break;
        FLines << FCurrent;
        FCurrent.clear();
    }

    void Track(TTracker& t, QStringView Line, QStringView Break) const
    {
        bool opened = false;
        const bool continued = t.State == TCsvScanState::Quoted;
        t.State = ScanCsvLine(Line, t.Separator, kCsvQuote, continued ? t.State : TCsvScanState::FieldStart, opened);
        if (t.State == TCsvScanState::Quoted) {
            t.Lines = continued ? t.Lines + 1 : 1;
            t.Chars = (continued ? t.Chars : 0) + Line.size() + Break.size();
            // A field open past the bounds shows its first line alone; what
            // follows is not needed.
            t.Done = t.Lines >= kMaxRecordLines || t.Chars > kMaxRecordChars;
            return;
        }
        t.Done = ++t.Records >= FMaxRecords;
    }

    int FMaxRecords;
    std::array<TTracker, 3> FTrackers{TTracker{u','}, TTracker{u';'}, TTracker{u'\t'}};
    QStringList FLines;
    QString FCurrent;
    bool FPendingCr = false;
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

QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxRecords)
{
    QFile file;
    OpenCsvFile(file, FileName);
    const TCodePage chosen = CodePageAt(EncodingPos);
    const TCodePage codePage = DecideCodePage(file, chosen);
    // Text that the whole-file decision found valid needs no second check.
    const bool checked = chosen == TCodePage::cpDefault && codePage == TCodePage::cpUTF8 && !StartsWithUtf8Mark(file);
    QStringDecoder decoder = CsvDecoder(codePage);
    TLineSplitter lines(MaxRecords);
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
        if (codePage == TCodePage::cpUTF8 && !checked) {
            if (const qint64 fault = utf8.Feed(bytes.data(), bytes.size()); fault >= 0)
                FailAt(file, kInvalidUtf8Fault, fault, 1);
        } else if (codePage == TCodePage::cpUTF16) {
            if (const qint64 fault = utf16.Feed(bytes.data(), bytes.size()); fault >= 0)
                FailAt(file, kUnpairedSurrogateFault, fault, 2);
        }
        if (!lines.Full())
            lines.Feed(QString(decoder.decode(bytes)));
        else if (codePage == TCodePage::cpDefault || checked)
            break; // every byte decodes, or was checked already: there is nothing left to check
    }
    if (codePage == TCodePage::cpUTF8 && utf8.Incomplete())
        throw EEncodingError(kIncompleteUtf8Fault);
    if (codePage == TCodePage::cpUTF16 && utf16.OddLength())
        throw EEncodingError(kOddUtf16Fault);
    if (codePage == TCodePage::cpUTF16 && utf16.PendingHigh() >= 0)
        FailAt(file, kUnpairedSurrogateFault, utf16.PendingHigh(), 2);
    return lines.Finish();
}

namespace {

// A line as ReadPreviewLines holds it, without its break, and the break.
std::pair<QStringView, QStringView> CutBreak(QStringView Line)
{
    qsizetype end = Line.size();
    while (end > 0 && (Line[end - 1] == u'\n' || Line[end - 1] == u'\r'))
        --end;
    return {Line.first(end), Line.sliced(end)};
}

} // namespace

QList<TPreviewRecord> PreviewRecords(const QStringList& Lines, QChar Separator, int MaxRecords)
{
    QList<TPreviewRecord> records;
    TCsvRecordJoiner joiner;
    qsizetype i = 0;
    while (i < Lines.size() && records.size() < MaxRecords) {
        const auto [text, lineBreak] = CutBreak(Lines[i]);
        const std::int64_t line = i + 1;
        bool opened = false;
        if (ScanCsvLine(text, Separator, kCsvQuote, TCsvScanState::FieldStart, opened) != TCsvScanState::Quoted) {
            records << TPreviewRecord{text.toString(), line};
            ++i;
            continue;
        }
        joiner.Start(text, lineBreak, line);
        auto step = TCsvRecordJoiner::TStep::Open;
        qsizetype next = i + 1;
        while (step == TCsvRecordJoiner::TStep::Open && next < Lines.size()) {
            const auto [more, moreBreak] = CutBreak(Lines[next]);
            ++next;
            step = joiner.Add(more, moreBreak, next, Separator, kCsvQuote);
        }
        if (step == TCsvRecordJoiner::TStep::Complete) {
            records << TPreviewRecord{joiner.Text().toString(), line};
            i = next;
            continue;
        }
        // A field that never closes: its line stands alone, and the lines after
        // it are read as records again.
        const TCsvFault fault = step == TCsvRecordJoiner::TStep::TooLong ? TCsvFault::TooLong : TCsvFault::OpenQuote;
        records << TPreviewRecord{text.toString(), line, fault, joiner.OpenLine()};
        ++i;
    }
    return records;
}

QList<TPreviewRow> PreviewRows(const QStringList& Lines, QChar Separator, int MaxRecords, int MaxFields)
{
    QList<TPreviewRow> rows;
    std::u16string scratch;
    for (const TPreviewRecord& record : PreviewRecords(Lines, Separator, MaxRecords)) {
        TPreviewRow row{{}, record.Line, record.Fault, record.FaultLine};
        if (row.Fault == TCsvFault::None) {
            const TCsvSplit split = SplitCsvRecord(record.Text, Separator, kCsvQuote, scratch, [&](QStringView text) {
                if (row.Fields.size() < MaxFields)
                    row.Fields << text.toString();
            });
            row.Fault = split.Fault;
            if (!split.Ok())
                row.FaultLine = split.Fault == TCsvFault::OpenQuote ? record.Line
                                                                    : CsvLineAt(record.Text, split.At, record.Line);
        }
        if (row.Fault != TCsvFault::None)
            row.Fields = QStringList{record.Text};
        rows << row;
    }
    return rows;
}
