/*
 * Splits the lines a text reader gives into CSV records. TCsvRecordReader reads a line and tracks
 * its quote state with ScanCsvLine; when a quoted field is still open at the line's end,
 * TCsvRecordJoiner appends the following lines with their breaks until the field closes or a bound
 * is passed, and the reader keeps the fault and the line of the open quote. CsvLineAt and the
 * message helpers turn a position in a record into a file line and into text for the user.
 */
#include "csv/CsvRecords.h"

#include "csv/CsvParser.h"
#include "csv/TextReader.h"

// Trace of a,"b from FieldStart: a is unquoted and its separator brings FieldStart at the quote,
// which enters Quoted with opened set; no closing quote follows, so Quoted is returned. A quote
// that ends the line always closes its field, since the doubling quote is looked for on the same
// line only.
TCsvScanState ScanCsvLine(QStringView line, QChar separator, QChar quote, TCsvScanState state, bool& opened)
{
    opened = false;
    const bool quoting = quote != u'\0';
    const qsizetype length = line.size();
    qsizetype i = 0;
    while (i < length) {
        switch (state) {
        case TCsvScanState::FieldStart:
            if (line[i] == separator) {
                ++i;
                continue;
            }
            if (quoting && line[i] == quote) {
                state = TCsvScanState::Quoted;
                opened = true;
                ++i;
                continue;
            }
            // Any other first character starts an unquoted field, in which a quote is text, so
            // only the next separator ends it.
            [[fallthrough]];
        case TCsvScanState::Unquoted: {
            const qsizetype end = line.indexOf(separator, i);
            if (end < 0)
                return TCsvScanState::Unquoted;
            state = TCsvScanState::FieldStart;
            i = end + 1;
            continue;
        }
        case TCsvScanState::Quoted: {
            const qsizetype close = line.indexOf(quote, i);
            if (close < 0)
                return TCsvScanState::Quoted;
            if (close + 1 < length && line[close + 1] == quote) {
                i = close + 2;
                continue;
            }
            state = TCsvScanState::AfterQuote;
            opened = false;
            i = close + 1;
            continue;
        }
        case TCsvScanState::AfterQuote:
            // Anything but a separator after a closing quote gives Broken, which ends the record
            // with this line.
            if (line[i] != separator)
                return TCsvScanState::Broken;
            state = TCsvScanState::FieldStart;
            ++i;
            continue;
        case TCsvScanState::Broken:
            return state;
        }
    }
    return state;
}

QString CsvFaultText(TCsvFault fault, std::int64_t line)
{
    switch (fault) {
    case TCsvFault::TextAfterQuote:
        return QStringLiteral("Line %1: text after a closing quote.").arg(line);
    case TCsvFault::OpenQuote:
        return QStringLiteral("Line %1: a quoted field is never closed.").arg(line);
    case TCsvFault::TooLong:
        return QStringLiteral("Line %1: a quoted field is not closed within %2 lines or 1 MiB of text.")
            .arg(line)
            .arg(kMaxRecordLines);
    case TCsvFault::None:
        break;
    }
    return {};
}

QString CsvRecordErrorMessage(TCsvFault fault, std::int64_t line)
{
    return kCsvReadErrorMessage + QStringLiteral(".\r\n") + CsvFaultText(fault, line);
}

// LF and a lone CR count as breaks, CRLF once: in a\r\nb\nc the c at offset 5 lies on firstLine +
// 2. An offset past the record stops at its end.
std::int64_t CsvLineAt(QStringView record, qsizetype offset, std::int64_t firstLine)
{
    std::int64_t line = firstLine;
    for (qsizetype k = 0; k < offset && k < record.size(); ++k) {
        if (record[k] == u'\n' || (record[k] == u'\r' && (k + 1 >= record.size() || record[k + 1] != u'\n')))
            ++line;
    }
    return line;
}

void TCsvRecordJoiner::Start(QStringView line, QStringView lineBreak, std::int64_t lineNumber)
{
    // Kept buffers are refilled: a file whose notes span lines starts a record
    // on nearly every row.
    FText.resize(0);
    FText.append(line);
    FBreak.resize(0);
    FBreak.append(lineBreak);
    FFirstLine = lineNumber;
    FOpenLine = lineNumber;
    FLines = 1;
    FActive = true;
}

TCsvRecordJoiner::TStep TCsvRecordJoiner::Add(QStringView line, QStringView lineBreak, std::int64_t lineNumber,
                                              QChar separator, QChar quote)
{
    bool opened = false;
    // Scanning starts in Quoted, since lines are added only while a field is still open.
    const TCsvScanState state = ScanCsvLine(line, separator, quote, TCsvScanState::Quoted, opened);
    FText += FBreak;
    FText += line;
    FBreak.resize(0);
    FBreak.append(lineBreak);
    ++FLines;
    // opened is set only for a quote opened on this line and still open, so the fault line names
    // the quote that swallowed the rest.
    if (opened)
        FOpenLine = lineNumber;
    // The character bound is tested before completion, so even a line that closes the field fails
    // once the text exceeds it; the line bound below applies only while the field stays open, with
    // Start's line counted as one.
    if (FText.size() > kMaxRecordChars)
        return TStep::TooLong;
    if (state != TCsvScanState::Quoted)
        return TStep::Complete;
    return FLines >= kMaxRecordLines ? TStep::TooLong : TStep::Open;
}

// A separator outside the allowed set is stored as U+0000, which makes Next detect it.
TCsvRecordReader::TCsvRecordReader(TTextReader& reader, QChar separator, QChar quote)
    : FReader(reader), FSeparator(IsCsvSeparator(separator) ? separator : QChar()), FQuote(quote)
{
}

bool TCsvRecordReader::Next()
{
    if (FDone)
        return false;
    FJoiner.Reset();
    QStringView line = FReader.ReadLine();
    if (line.isEmpty() && FReader.EndOfStream()) {
        FDone = true;
        return false;
    }
    ++FLinesRead;
    ++FRow;
    FLine = FLinesRead;
    // Until a non-empty line sets it the separator stays U+0000, which is harmless for the empty
    // lines scanned meanwhile; once set it never changes.
    if (FSeparator.isNull() && !line.isEmpty())
        FSeparator = DetectCsvSeparator(line);
    bool opened = false;
    if (ScanCsvLine(line, FSeparator, FQuote, TCsvScanState::FieldStart, opened) != TCsvScanState::Quoted) {
        FText = line;
        FBreak = FReader.LineBreak();
        return true;
    }
    FJoiner.Start(line, FReader.LineBreak(), FLinesRead);
    for (;;) {
        line = FReader.ReadLine();
        if (line.isEmpty() && FReader.EndOfStream()) {
            FFault = TCsvFault::OpenQuote;
            break;
        }
        ++FLinesRead;
        const TCsvRecordJoiner::TStep step = FJoiner.Add(line, FReader.LineBreak(), FLinesRead, FSeparator, FQuote);
        if (step == TCsvRecordJoiner::TStep::Complete)
            break;
        if (step == TCsvRecordJoiner::TStep::TooLong) {
            FFault = TCsvFault::TooLong;
            break;
        }
    }
    // After a fault the partial record is still returned, and FDone makes the next call report the
    // end.
    if (FFault != TCsvFault::None) {
        FFaultLine = FJoiner.OpenLine();
        FDone = true;
    }
    // These views point into the joiner's buffers, which the next record spanning lines refills.
    FText = FJoiner.Text();
    FBreak = FJoiner.Break();
    return true;
}

QString FirstLineOf(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n')
            return text.first(i) + QStringLiteral(" …");
    }
    return text;
}
