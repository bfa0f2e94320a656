#include "csv/CsvParser.h"

#include "model/Errors.h"

#include <QMetaType>

namespace {

[[noreturn]] void Malformed()
{
    throw Exception(kCsvReadErrorMessage);
}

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
    const QChar separator = FSeparator;
    const QChar quote = FQuote;
    const bool quoting = quote != u'\0';
    const qsizetype length = s.size();
    qsizetype i = 0;

    while (i < length) {
        // At the start of a field.
        if (s[i] == separator) {
            FFields.push_back({});
            ++i;
            continue;
        }
        if (!quoting || s[i] != quote) {
            // Unquoted: everything up to the next separator, quote characters included.
            const qsizetype end = s.indexOf(separator, i);
            if (end < 0) {
                // The last field of the line keeps its blanks.
                FFields.push_back({s.sliced(i).toString()});
                break;
            }
            FFields.push_back({TrimControls(s.sliced(i, end - i)).toString()});
            i = end + 1;
            continue;
        }

        // Quoted: up to a quote that is not doubled; the separator is text here.
        ++i;
        QString text;
        qsizetype start = i;
        while (true) {
            const qsizetype close = s.indexOf(quote, i);
            if (close < 0)
                Malformed();
            if (close + 1 < length && s[close + 1] == quote) {
                text += s.sliced(start, close + 1 - start);
                i = close + 2;
                start = i;
                continue;
            }
            if (text.isEmpty())
                text = s.sliced(start, close - start).toString();
            else
                text += s.sliced(start, close - start);
            i = close + 1;
            break;
        }
        // After the closing quote only the separator or the end of the line may follow.
        if (i == length) {
            if (!text.isEmpty())
                FFields.push_back({std::move(text)});
            break;
        }
        if (s[i] != separator)
            Malformed();
        const QStringView trimmed = TrimControls(text);
        FFields.push_back({trimmed.size() == text.size() ? std::move(text) : trimmed.toString()});
        ++i;
    }
    FExtracted = true;
}

void TCsvRow::Init(int columns)
{
    FFields.clear();
    if (columns > 0)
        FFields.resize(size_t(columns));
}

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

std::int32_t TCsvRow::GetAsInteger(int col) const
{
    return GetEmpty(col) ? 0 : TextToInt32(*Field(col));
}

std::int64_t TCsvRow::GetAsInt64(int col) const
{
    return GetEmpty(col) ? 0 : TextToInt64(*Field(col));
}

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
    if (!value.isValid() || value.isNull())
        SetField(col, QString(), TCsvFieldTag::None);
    else
        SetField(col, value.toString(), TagOf(value));
}

void TCsvRow::Reset(QChar decimalSeparator, QChar separator, QChar quote)
{
    FFields.clear();
    FExtracted = false;
    FModified = false;
    SetDecimalSeparator(decimalSeparator);
    SetSeparator(separator);
    SetQuote(quote);
}
