// Parses one line with TCsvRow::Extract and writes it back with Text.
//
// The first byte chooses the dialect: bits 0-1 the separator (comma, semicolon,
// tab, or an invalid character the row must ignore), bits 2-3 the quote (double
// quote, apostrophe, none, or an invalid one), bit 4 whether the rest is read
// as UTF-16 LE code units rather than one character per byte.
//
// Besides crashes, a parsed row must survive a round trip: its fields written
// back as quoted strings and parsed again give the same fields, less trailing
// empty ones (a line never ends in an empty field).
#include "csv/CsvParser.h"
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
