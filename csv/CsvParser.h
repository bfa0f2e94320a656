#pragma once

#include "csv/CsvFiles.h"
#include "csv/CsvLines.h"
#include "csv/CsvValues.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TTextReader;

// The two messages of the CSV reader; users of the program know them in Czech.
inline const QString kCsvReadErrorMessage =
    QStringLiteral(u"Soubor se nepodařilo přečíst. Zkontrolujte nastavení oddělovače polí");
inline const QString kCsvSheetErrorMessage = QStringLiteral(u"Neplatné číslo listu");

// The quote character rows and documents start with.
inline constexpr QChar kCsvQuote{u'"'};

// How a field was last set. Only String changes anything: Text() quotes such fields.
enum class TCsvFieldTag : std::uint8_t
{
    None, // parsed from text, or set from a null value
    String,
    Integer,
    Int64,
    Float,
    Date,
    Other, // set from a generic value of some other kind
};

// The separator of a document whose first non-empty line is line: tab if the
// line has one, else the more frequent of semicolon and comma (comma on a tie),
// quoted parts included.
QChar DetectCsvSeparator(QStringView line);

// One record of CSV text as fields. Extract parses a record (a line, or several
// when a quoted field holds line breaks); Text writes the fields back.
class TCsvRow
{
public:
    TCsvRow();

    // Replaces all fields with those of the record s (without the break that ends it).
    // Throws Exception(kCsvReadErrorMessage) for a malformed line; the fields
    // before the fault stay and Extracted() is false.
    void Extract(QStringView s);
    // Replaces all fields with columns empty untagged ones.
    void Init(int columns);
    QString Text(bool compress) const;

    int ColCount() const { return int(FFields.size()); }
    bool Extracted() const { return FExtracted; }
    bool Modified() const { return FModified; }

    QChar DecimalSeparator() const { return FDecimalSeparator; }
    QChar Separator() const { return FSeparator; }
    QChar Quote() const { return FQuote; }
    // Characters outside the allowed set are ignored (see CsvValues.h).
    void SetDecimalSeparator(QChar value);
    void SetSeparator(QChar value);
    void SetQuote(QChar value);

    // True for a column below 1, beyond the last field, or an empty field.
    bool GetEmpty(int col) const;
    QString GetAsString(int col) const;
    std::int32_t GetAsInteger(int col) const; // EConvertError for text that is no integer
    std::int64_t GetAsInt64(int col) const;
    TCurrency GetAsFloat(int col) const;
    QDateTime GetAsDate(int col) const; // the zero date-time for an empty field
    QVariant GetAsValue(int col) const; // null for an empty field, else the text

    // Setters append empty fields up to col; a col below 1 throws EListError.
    void SetAsString(int col, const QString& value);
    void SetAsInteger(int col, std::int32_t value);
    void SetAsInt64(int col, std::int64_t value);
    void SetAsFloat(int col, TCurrency value);
    void SetAsDate(int col, const QDateTime& value);
    void SetAsValue(int col, const QVariant& value);

private:
    struct TField
    {
        QString Text;
        TCsvFieldTag Tag = TCsvFieldTag::None;
    };

    const QString* Field(int col) const;
    void SetField(int col, QString text, TCsvFieldTag tag);
    void ExpandCols(int col);
    // The document reuses one row object for every row it selects.
    friend class TCsvFile;
    void Reset(QChar decimalSeparator, QChar separator, QChar quote);

    std::vector<TField> FFields;
    QChar FDecimalSeparator;
    QChar FSeparator{u','};
    QChar FQuote{kCsvQuote};
    bool FExtracted = false;
    bool FModified = false;
};

// The lines of a CSV document in three sheets, with cell access by row and column
// (both from 1). Only the row being accessed is parsed, and it stays cached until
// another row is selected; edits made through setters reach the line then.
class TCsvFile
{
public:
    TCsvFile();
    ~TCsvFile();
    TCsvFile(const TCsvFile&) = delete;
    TCsvFile& operator=(const TCsvFile&) = delete;

    // Each load detects the separator while none is set, replaces the current
    // sheet's lines and drops a cached row without writing it back.
    void LoadFromStrings(const QStringList& rows);
    // Reads records until the reader's data ends, one row each; an empty line
    // read at the end is not a row. The separator, when none is set, is detected
    // from the first non-empty line before the records are told apart.
    void LoadFromReader(TTextReader& reader);
    void LoadFromFile(const QString& fileName, TCodePage encoding);

    // Parses s as one row (throws as TCsvRow::Extract) and appends its compact text.
    void Add(QStringView s);
    // Drops the cached row unwritten, empties every sheet and selects sheet 1.
    void Clear();
    // Writes the cached row back if it was modified, then drops it.
    void Flush();

    int RowCount() const { return int(Lines().Count()); }
    int Sheet() const { return FSheet + 1; }
    // 1 to 3; anything else throws Exception(kCsvSheetErrorMessage).
    void SetSheet(int value);

    QChar DecimalSeparator() const { return FDecimalSeparator; }
    QChar Separator() const { return FSeparator; } // U+0000 until set or detected
    QChar Quote() const { return FQuote; }
    void SetDecimalSeparator(QChar value);
    void SetSeparator(QChar value);
    void SetQuote(QChar value);

    // Every accessor taking a row needs row >= 1 (EListError otherwise); a row
    // beyond RowCount reads as an empty row. The reference stays valid until
    // another row is selected.
    TCsvRow& GetRows(int row);
    bool GetEmpty(int row, int col);
    // Whether the stored line is empty; row must be within 1 .. RowCount.
    bool GetEmptyRow(int row) const;
    // The stored text of row, with the line breaks inside a record that spans
    // lines; row must be within 1 .. RowCount. Valid until the sheet changes.
    QStringView RowText(int row) const;

    QString GetAsString(int row, int col);
    std::int32_t GetAsInteger(int row, int col);
    std::int64_t GetAsInt64(int row, int col);
    TCurrency GetAsFloat(int row, int col);
    QDateTime GetAsDate(int row, int col);
    QVariant GetAsValue(int row, int col);

    // Setters first append empty lines up to row.
    void SetAsString(int row, int col, const QString& value);
    void SetAsInteger(int row, int col, std::int32_t value);
    void SetAsInt64(int row, int col, std::int64_t value);
    void SetAsFloat(int row, int col, TCurrency value);
    void SetAsDate(int row, int col, const QDateTime& value);
    void SetAsValue(int row, int col, const QVariant& value);

    // Sum of column col over rows from .. to. Strict skips empty cells and reads
    // the others as exact decimals; otherwise each cell adds GetAsFloat.
    TCurrency RowSum(int from, int to, int col, bool strict);

private:
    TCsvLines& Lines() { return FSheets[size_t(FSheet)]; }
    const TCsvLines& Lines() const { return FSheets[size_t(FSheet)]; }
    void SetCurrentRow(int row);
    TCsvRow& Select(int row);
    TCsvRow& SelectForWrite(int row);
    void DropCurrent();
    void ReplaceLines(TCsvLines& lines);

    int FSheet = 0;
    std::array<TCsvLines, 3> FSheets;
    std::unique_ptr<TCsvRow> FCurrent; // kept for reuse; holds a row only while FCurrentRow > 0
    int FCurrentRow = -1;
    QChar FDecimalSeparator;
    QChar FSeparator;
    QChar FQuote{kCsvQuote};
};
