// Parses one record with TCsvRow::Extract and writes it back with Text.
//
// The first byte chooses the dialect: bits 0-1 the separator (comma, semicolon,
// tab, or an invalid character the row must ignore), bits 2-3 the quote (double
// quote, apostrophe, none, or an invalid one), bit 4 whether the rest is read
// as UTF-16 LE code units rather than one character per byte.
//
// Besides crashes, a parsed row must survive a round trip: its fields written
// back as quoted strings and parsed again give the same fields, less trailing
// empty ones (a record never ends in an empty field). And the line-by-line scan
// that tells where a record of a file ends must agree with the splitter: when
// every line but the last ends inside a quoted field, the text is one record,
// and the scan's state at its end says how splitting it ends.
#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "model/Errors.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr char16_t kSeparators[] = {u',', u';', u'\t', u'x'};
constexpr char16_t kQuotes[] = {u'"', u'\'', u'\0', u'a'};

QString LineOf(const std::uint8_t* data, std::size_t size, bool utf16)
{
    QString line;
    if (utf16) {
        for (std::size_t i = 0; i + 1 < size; i += 2)
            line.append(QChar(char16_t(data[i] | data[i + 1] << 8)));
    } else {
        for (std::size_t i = 0; i < size; ++i)
            line.append(QChar(char16_t(data[i])));
    }
    return line;
}

std::vector<QString> FieldsOf(const TCsvRow& row)
{
    std::vector<QString> fields;
    for (int col = 1; col <= row.ColCount(); ++col)
        fields.push_back(row.GetAsString(col));
    return fields;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRoundTrip(const TCsvRow& parsed)
{
    std::vector<QString> expected = FieldsOf(parsed);
    while (!expected.empty() && expected.back().isEmpty())
        expected.pop_back();

    TCsvRow written;
    written.SetSeparator(parsed.Separator());
    written.SetQuote(parsed.Quote());
    for (int col = 1; col <= int(expected.size()); ++col)
        written.SetAsString(col, expected[size_t(col - 1)]);

    TCsvRow reparsed;
    reparsed.SetSeparator(parsed.Separator());
    reparsed.SetQuote(parsed.Quote());
    reparsed.Extract(written.Text(true));
    Check(reparsed.Extracted());
    Check(FieldsOf(reparsed) == expected);
}

// The record's lines with the breaks cut out (CR LF, LF, lone CR).
std::vector<QStringView> LinesOf(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.push_back(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.push_back(text.sliced(start));
    return lines;
}

void CheckScanAgrees(QStringView text, QChar separator, QChar quote)
{
    TCsvScanState state = TCsvScanState::FieldStart;
    const std::vector<QStringView> lines = LinesOf(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bool opened = false;
        state = ScanCsvLine(lines[i], separator, quote, state, opened);
        if (i + 1 < lines.size() && state != TCsvScanState::Quoted)
            return; // a file's record would end here: the text is more than one
    }
    std::u16string scratch;
    const TCsvSplit split = SplitCsvRecord(text, separator, quote, scratch, [](QStringView) {});
    if (state == TCsvScanState::Quoted)
        Check(split.Fault == TCsvFault::OpenQuote);
    else if (state == TCsvScanState::Broken)
        Check(split.Fault == TCsvFault::TextAfterQuote);
    else
        Check(split.Ok());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t flags = data[0];
    TCsvRow row;
    row.SetSeparator(kSeparators[flags & 3]);
    row.SetQuote(kQuotes[(flags >> 2) & 3]);
    const QString line = LineOf(data + 1, size - 1, flags & 0x10);

    CheckScanAgrees(line, row.Separator(), row.Quote());
    try {
        row.Extract(line);
    } catch (const Exception& error) {
        Check(error.Message() == kCsvReadErrorMessage);
        Check(!row.Extracted());
        return 0;
    }
    Check(row.Extracted());
    // Parsed fields are written back unquoted: never longer than the line, which
    // held them plus at least their separators.
    Check(row.Text(true).size() <= line.size());
    Check(row.Text(false).size() == row.Text(true).size() + (row.ColCount() > 1 ? row.ColCount() - 1 : 0));
    if (row.Quote() != u'\0')
        CheckRoundTrip(row);
    return 0;
}
