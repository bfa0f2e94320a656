/*
 * Implements TCsvRow: Extract splits a record through SplitCsvRecord into untagged text fields,
 * the getters convert a field's text on each call, and the setters store converted text with a tag
 * that Text later uses to decide quoting. Columns count from 1; setters grow the row as needed and
 * mark it modified. TCsvFile reuses one row through Reset.
 */
#include "csv/CsvParser.h"

#include "csv/CsvSplit.h"
#include "model/Errors.h"

#include <QMetaType>

namespace {

[[noreturn]] void Malformed()
{
    throw Exception(kCsvReadErrorMessage);
}

// Bool and any type not listed become Other, so only QString values get quoted by Text.
TCsvFieldTag TagOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return TCsvFieldTag::String;
    case QMetaType::Int:
        return TCsvFieldTag::Integer;
    case QMetaType::LongLong:
        return TCsvFieldTag::Int64;
    case QMetaType::Double:
    case QMetaType::Float:
        return TCsvFieldTag::Float;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return TCsvFieldTag::Date;
    default:
        return TCsvFieldTag::Other;
    }
}

} // namespace

TCsvRow::TCsvRow() : FDecimalSeparator(SystemDecimalSeparator())
{
}

void TCsvRow::SetDecimalSeparator(QChar value)
{
    if (IsCsvDecimalSeparator(value))
        FDecimalSeparator = value;
}

void TCsvRow::SetSeparator(QChar value)
{
    if (IsCsvSeparator(value))
        FSeparator = value;
}

void TCsvRow::SetQuote(QChar value)
{
    if (IsCsvQuote(value))
        FQuote = value;
}

void TCsvRow::Extract(QStringView s)
{
    FExtracted = false;
    FFields.clear();
    std::u16string scratch;
    const TCsvSplit split =
        SplitCsvRecord(s, FSeparator, FQuote, scratch, [this](QStringView text) { FFields.push_back({text.toString()}); });
    if (!split.Ok())
        Malformed();
    FExtracted = true;
}

void TCsvRow::Init(int columns)
{
    FFields.clear();
    if (columns > 0)
        FFields.resize(size_t(columns));
}

// Only non-empty String fields are quoted, each quote doubled: say "hi" becomes "say ""hi""".
// Parsed fields are untagged and written as they stand. Without compress a blank follows every
// separator.
QString TCsvRow::Text(bool compress) const
{
    QString line;
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (i > 0) {
            line += FSeparator;
            if (!compress)
                line += u' ';
        }
        const TField& field = FFields[i];
        if (field.Tag == TCsvFieldTag::String && FQuote != u'\0' && !field.Text.isEmpty()) {
            QString doubled = field.Text;
            doubled.replace(FQuote, QString(2, FQuote));
            line += FQuote;
            line += doubled;
            line += FQuote;
        } else {
            line += field.Text;
        }
    }
    return line;
}

const QString* TCsvRow::Field(int col) const
{
    if (col < 1 || col > ColCount())
        return nullptr;
    return &FFields[size_t(col - 1)].Text;
}

bool TCsvRow::GetEmpty(int col) const
{
    const QString* field = Field(col);
    return !field || field->isEmpty();
}

QString TCsvRow::GetAsString(int col) const
{
    const QString* field = Field(col);
    return field ? *field : QString();
}

// An empty or missing field reads as 0; other text goes to TextToInt32, which throws EConvertError
// for text that is no integer in range.
std::int32_t TCsvRow::GetAsInteger(int col) const
{
    return GetEmpty(col) ? 0 : TextToInt32(*Field(col));
}

std::int64_t TCsvRow::GetAsInt64(int col) const
{
    return GetEmpty(col) ? 0 : TextToInt64(*Field(col));
}

// Uses the row's own decimal separator, the same one SetAsFloat writes with.
TCurrency TCsvRow::GetAsFloat(int col) const
{
    return GetEmpty(col) ? TCurrency{} : TextToCurrency(*Field(col), FDecimalSeparator);
}

QDateTime TCsvRow::GetAsDate(int col) const
{
    return GetEmpty(col) ? ZeroDateTime() : TextToDate(*Field(col));
}

QVariant TCsvRow::GetAsValue(int col) const
{
    return GetEmpty(col) ? QVariant() : QVariant(*Field(col));
}

// The row is marked modified before col is checked, so a rejected col still marks it. Growing
// appends empty untagged fields.
void TCsvRow::ExpandCols(int col)
{
    FModified = true;
    if (col < 1)
        throw EListError(ListIndexMessage(col - 1));
    if (ColCount() < col)
        FFields.resize(size_t(col));
}

void TCsvRow::SetField(int col, QString text, TCsvFieldTag tag)
{
    ExpandCols(col);
    FFields[size_t(col - 1)] = {std::move(text), tag};
}

void TCsvRow::SetAsString(int col, const QString& value)
{
    SetField(col, value, TCsvFieldTag::String);
}

void TCsvRow::SetAsInteger(int col, std::int32_t value)
{
    SetField(col, QString::number(value), TCsvFieldTag::Integer);
}

void TCsvRow::SetAsInt64(int col, std::int64_t value)
{
    SetField(col, QString::number(value), TCsvFieldTag::Int64);
}

// CurrencyToText keeps two decimals, so an amount of 1.2345 is stored and read back as 1.23.
void TCsvRow::SetAsFloat(int col, TCurrency value)
{
    SetField(col, CurrencyToText(value, FDecimalSeparator), TCsvFieldTag::Float);
}

void TCsvRow::SetAsDate(int col, const QDateTime& value)
{
    SetField(col, DateToText(value), TCsvFieldTag::Date);
}

void TCsvRow::SetAsValue(int col, const QVariant& value)
{
    // Both an invalid and a null variant leave an empty untagged field, which GetAsValue reads
    // back as null.
    if (!value.isValid() || value.isNull())
        SetField(col, QString(), TCsvFieldTag::None);
    else
        SetField(col, value.toString(), TagOf(value));
}

// The setters ignore values outside the allowed sets, so a U+0000 separator from a document that
// has none yet keeps the row's previous one.
void TCsvRow::Reset(QChar decimalSeparator, QChar separator, QChar quote)
{
    FFields.clear();
    FExtracted = false;
    FModified = false;
    SetDecimalSeparator(decimalSeparator);
    SetSeparator(separator);
    SetQuote(quote);
}
