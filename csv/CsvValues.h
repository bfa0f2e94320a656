#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <cstdint>

// The conversions behind the typed cell accessors. None of them changes a
// process-wide setting: numbers are read and written by hand, and dates through
// a QLocale instance for the system's locale.

// A fixed-point amount with four decimal places: Units is the amount times 10 000.
struct TCurrency
{
    std::int64_t Units = 0;

    static constexpr TCurrency FromUnits(std::int64_t units) { return TCurrency{units}; }
    friend constexpr bool operator==(TCurrency, TCurrency) = default;
};

// The characters the separator, quote and decimal-separator properties accept.
bool IsCsvSeparator(QChar ch);
bool IsCsvQuote(QChar ch);
bool IsCsvDecimalSeparator(QChar ch);

// The system's decimal separator if it is a comma, else a full stop.
QChar SystemDecimalSeparator();

// text without the leading and trailing characters up to U+0020 (blanks, tabs, controls).
QStringView TrimControls(QStringView text);

// Decimal integers with an optional sign and surrounding blanks; EConvertError otherwise.
std::int32_t TextToInt32(const QString& text);
std::int64_t TextToInt64(const QString& text);
// The same without an exception: false for text that is no 32-bit integer.
bool TryTextToInt32(QStringView text, std::int32_t& value);

// A decimal number written with decimalSeparator (an exponent is allowed),
// rounded half away from zero to four decimals; EConvertError when it is no
// number or does not fit.
TCurrency TextToCurrency(const QString& text, QChar decimalSeparator);
// Fixed-point text with two decimals and at most 12 significant digits.
QString CurrencyToText(TCurrency value, QChar decimalSeparator);
// Throws EConvertError when the sum does not fit.
TCurrency AddCurrency(TCurrency a, TCurrency b);

// The zero date-time: midnight of 30 December 1899.
QDateTime ZeroDateTime();
// Dates in the system's short date format; EConvertError for text that is no date.
QDateTime TextToDate(const QString& text);
QString DateToText(const QDateTime& value);
