/*
 * TCsvFile keeps each sheet's raw lines and one parsed current row. Every cell getter and setter
 * goes through Select or SelectForWrite, which move the current row with SetCurrentRow. Edits
 * collect in that row and are written back to its line only when another row is selected, Flush
 * runs or the sheet changes. Loading swaps a new line store into the sheet and detects the
 * separator from the first non-empty line unless one was already set. Rows are numbered from 1.
 */
#include "csv/CsvParser.h"

#include "csv/CsvRecords.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QFile>

// A tab anywhere wins; otherwise the more frequent of semicolon and comma wins, and a tie goes to
// comma: "a;b,c" gives ','.
QChar DetectCsvSeparator(QStringView line)
{
    // Only the first line of a record that spans several counts.
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\r' || line[i] == u'\n') {
            line = line.first(i);
            break;
        }
    }
    if (line.contains(u'\t'))
        return u'\t';
    return line.count(u';') > line.count(u',') ? QChar(u';') : QChar(u',');
}

// FCurrent is made once and reused for every row, so Select hands out a reference to this same
// object each time.
TCsvFile::TCsvFile() : FCurrent(std::make_unique<TCsvRow>()), FDecimalSeparator(SystemDecimalSeparator())
{
}

TCsvFile::~TCsvFile() = default;

void TCsvFile::SetDecimalSeparator(QChar value)
{
    // A value the check rejects leaves the previous setting in place.
    if (IsCsvDecimalSeparator(value))
        FDecimalSeparator = value;
}

void TCsvFile::SetSeparator(QChar value)
{
    if (IsCsvSeparator(value))
        FSeparator = value;
}

void TCsvFile::SetQuote(QChar value)
{
    if (IsCsvQuote(value))
        FQuote = value;
}

void TCsvFile::ReplaceLines(TCsvLines& lines)
{
    // DropCurrent rather than Flush: pending edits of the current row belong to the old lines and
    // are dropped, not written into the new ones.
    DropCurrent();
    if (FSeparator == u'\0') {
        for (qsizetype i = 0; i < lines.Count(); ++i) {
            if (!lines.At(i).isEmpty()) {
                FSeparator = DetectCsvSeparator(lines.At(i));
                break;
            }
        }
    }
    // The previous lines end up in lines, which the callers here discard.
    Lines().Swap(lines);
}

void TCsvFile::LoadFromStrings(const QStringList& rows)
{
    TCsvLines lines;
    for (const QString& row : rows)
        lines.Append(row);
    ReplaceLines(lines);
}

void TCsvFile::LoadFromReader(TTextReader& reader)
{
    TCsvLines lines;
    TCsvRecordReader records(reader, FSeparator, FQuote);
    while (records.Next()) {
        // A field still open at the end stays in the last record, which then
        // fails to parse; one open past the bounds cannot be stored at all.
        if (records.Fault() == TCsvFault::TooLong)
            throw Exception(CsvRecordErrorMessage(records.Fault(), records.FaultLine()));
        lines.Append(records.Text());
    }
    // The reader's own detection counts only when no separator was set beforehand.
    if (FSeparator == u'\0')
        FSeparator = records.Separator();
    ReplaceLines(lines);
}

void TCsvFile::LoadFromFile(const QString& fileName, TCodePage encoding)
{
    QFile file;
    OpenCsvFile(file, fileName);
    TTextReader reader(file, encoding);
    LoadFromReader(reader);
}

void TCsvFile::Add(QStringView s)
{
    TCsvRow row;
    // s is parsed with this file's settings and the stored line is that row's text, not s itself.
    row.Reset(FDecimalSeparator, FSeparator, FQuote);
    row.Extract(s);
    Lines().Append(row.Text(true));
}

void TCsvFile::Clear()
{
    DropCurrent();
    // The sheets are emptied but not removed, and the first becomes current again.
    for (TCsvLines& sheet : FSheets)
        sheet.Clear();
    FSheet = 0;
}

void TCsvFile::Flush()
{
    SetCurrentRow(-1);
}

void TCsvFile::SetSheet(int value)
{
    if (value == Sheet())
        return;
    if (value < 1 || value > int(FSheets.size()))
        throw Exception(kCsvSheetErrorMessage);
    // Flushing first writes the current row's edits into the old sheet's lines, not the new one's.
    Flush();
    FSheet = value - 1;
}

void TCsvFile::DropCurrent()
{
    FCurrentRow = -1;
}

void TCsvFile::SetCurrentRow(int row)
{
    if (row == FCurrentRow)
        return;
    // FCurrentRow of -1 means no row. An unmodified row is never written back, so reading leaves
    // the stored text untouched.
    if (FCurrentRow > 0 && FCurrent->Modified()) {
        // A row selected past the end through GetRows and then edited still gets its line.
        if (RowCount() < FCurrentRow)
            Lines().AppendEmpty(FCurrentRow - RowCount());
        Lines().Replace(FCurrentRow - 1, FCurrent->Text(true));
    }
    DropCurrent();
    if (row > 0) {
        FCurrent->Reset(FDecimalSeparator, FSeparator, FQuote);
        FCurrent->Extract(row <= RowCount() ? Lines().At(row - 1) : QStringView());
    }
    FCurrentRow = row;
}

TCsvRow& TCsvFile::Select(int row)
{
    // The message carries the zero-based index, so row 0 reports -1.
    if (row < 1)
        throw EListError(ListIndexMessage(row - 1));
    SetCurrentRow(row);
    return *FCurrent;
}

TCsvRow& TCsvFile::SelectForWrite(int row)
{
    if (row < 1)
        throw EListError(ListIndexMessage(row - 1));
    // Padding happens up front: writing to row 10 of a 7-line sheet adds three empty lines before
    // row 10 is parsed.
    if (RowCount() < row)
        Lines().AppendEmpty(row - RowCount());
    SetCurrentRow(row);
    return *FCurrent;
}

TCsvRow& TCsvFile::GetRows(int row)
{
    return Select(row);
}

bool TCsvFile::GetEmpty(int row, int col)
{
    return Select(row).GetEmpty(col);
}

// Reads the stored line, so unflushed edits of the current row are not seen here or in RowText.
bool TCsvFile::GetEmptyRow(int row) const
{
    if (row < 1 || row > RowCount())
        throw EListError(ListIndexMessage(row - 1));
    return Lines().At(row - 1).isEmpty();
}

QStringView TCsvFile::RowText(int row) const
{
    if (row < 1 || row > RowCount())
        throw EListError(ListIndexMessage(row - 1));
    return Lines().At(row - 1);
}

QString TCsvFile::GetAsString(int row, int col)
{
    return Select(row).GetAsString(col);
}
std::int32_t TCsvFile::GetAsInteger(int row, int col)
{
    return Select(row).GetAsInteger(col);
}
std::int64_t TCsvFile::GetAsInt64(int row, int col)
{
    return Select(row).GetAsInt64(col);
}
TCurrency TCsvFile::GetAsFloat(int row, int col)
{
    return Select(row).GetAsFloat(col);
}
QDateTime TCsvFile::GetAsDate(int row, int col)
{
    return Select(row).GetAsDate(col);
}
QVariant TCsvFile::GetAsValue(int row, int col)
{
    return Select(row).GetAsValue(col);
}

void TCsvFile::SetAsString(int row, int col, const QString& value)
{
    SelectForWrite(row).SetAsString(col, value);
}
void TCsvFile::SetAsInteger(int row, int col, std::int32_t value)
{
    SelectForWrite(row).SetAsInteger(col, value);
}
void TCsvFile::SetAsInt64(int row, int col, std::int64_t value)
{
    SelectForWrite(row).SetAsInt64(col, value);
}
void TCsvFile::SetAsFloat(int row, int col, TCurrency value)
{
    SelectForWrite(row).SetAsFloat(col, value);
}
void TCsvFile::SetAsDate(int row, int col, const QDateTime& value)
{
    SelectForWrite(row).SetAsDate(col, value);
}
void TCsvFile::SetAsValue(int row, int col, const QVariant& value)
{
    SelectForWrite(row).SetAsValue(col, value);
}

TCurrency TCsvFile::RowSum(int from, int to, int col, bool strict)
{
    TCurrency sum;
    // from greater than to gives a zero sum and selects no row; otherwise the current row ends on
    // to.
    for (int row = from; row <= to; ++row) {
        if (strict) {
            const QString text = GetAsString(row, col);
            if (!text.isEmpty())
                sum = AddCurrency(sum, TextToCurrency(text, FDecimalSeparator));
        } else {
            sum = AddCurrency(sum, GetAsFloat(row, col));
        }
        if (row == to) // to may be the largest int
            break;
    }
    return sum;
}
