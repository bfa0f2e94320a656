/*
 * Converts between CSV field text and values: strict decimal parsing for integers and fixed-point
 * amounts, text for amounts with two decimals or in exponent form, and dates in the system
 * locale's short format. The parsers trim blanks and control characters first and throw
 * EConvertError naming the text on anything else; amounts are held as units of 10^-4 and rounded
 * half away from zero wherever digits are dropped. The allowed sets of separators, quotes and
 * decimal separators are kept here too.
 */
#include "csv/CsvValues.h"

#include "model/Errors.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cstdlib>
#include <limits>

namespace {

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

[[noreturn]] void NotAnInteger(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void NotANumber(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// Magnitude of a decimal integer into unsigned 64 bits; false on overflow or no digits.
bool ParseMagnitude(QStringView digits, std::uint64_t& result)
{
    if (digits.isEmpty())
        return false;
    std::uint64_t value = 0;
    for (QChar ch : digits) {
        if (!IsDigit(ch))
            return false;
        const std::uint64_t digit = ch.unicode() - u'0';
        // Tests value * 10 + digit > max without overflowing: with value 1844674407370955161,
        // digit 5 passes and gives exactly the maximum, digit 6 fails.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    result = value;
    return true;
}

// A signed decimal integer within [min, max].
bool ParseInteger(QStringView text, std::int64_t min, std::int64_t max, std::int64_t& value)
{
    QStringView body = TrimControls(text);
    bool negative = false;
    if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+')) {
        negative = body[0] == u'-';
        body = body.sliced(1);
    }
    std::uint64_t magnitude = 0;
    if (!ParseMagnitude(body, magnitude))
        return false;
    if (negative) {
        // -(min + 1) + 1 is the size of min computed without overflow, and -(magnitude - 1) - 1
        // negates without forming 2^63: with int32 bounds -2147483648 passes and -2147483649
        // fails. A sign with no digits fails in ParseMagnitude.
        if (magnitude > std::uint64_t(-(min + 1)) + 1)
            return false;
        value = magnitude == 0 ? 0 : -std::int64_t(magnitude - 1) - 1;
        return true;
    }
    if (magnitude > std::uint64_t(max))
        return false;
    value = std::int64_t(magnitude);
    return true;
}

// No overflow check: the callers in this file pass at most 18.
std::uint64_t Pow10(int exponent)
{
    std::uint64_t value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

QString DigitsOf(std::uint64_t value)
{
    return QString::number(value);
}

} // namespace

bool IsCsvSeparator(QChar ch)
{
    return ch == u'\t' || ch == u',' || ch == u';';
}
bool IsCsvQuote(QChar ch)
{
    return ch == u'\0' || ch == u'"' || ch == u'\'';
}
bool IsCsvDecimalSeparator(QChar ch)
{
    return ch == u',' || ch == u'.';
}

QChar SystemDecimalSeparator()
{
    return QLocale::system().decimalPoint() == QStringLiteral(",") ? QChar(u',') : QChar(u'.');
}

QStringView TrimControls(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Everything up to U+0020 counts as blank, so tabs, CR and LF go too; a no-break space stays.
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.sliced(begin, end - begin);
}

bool TryTextToInt32(QStringView text, std::int32_t& value)
{
    std::int64_t wide = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), wide))
        return false;
    value = std::int32_t(wide);
    return true;
}

std::int32_t TextToInt32(const QString& text)
{
    std::int32_t value = 0;
    if (!TryTextToInt32(text, value))
        NotAnInteger(text);
    return value;
}

std::int64_t TextToInt64(const QString& text)
{
    std::int64_t value = 0;
    if (!ParseInteger(text, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), value))
        NotAnInteger(text);
    return value;
}

TCurrency TextToCurrency(const QString& text, QChar decimalSeparator)
{
    QStringView body = TrimControls(text);
    bool negative = false;
    if (!body.isEmpty() && (body[0] == u'-' || body[0] == u'+')) {
        negative = body[0] == u'-';
        body = body.sliced(1);
    }

    // Mantissa digits without the separator, and the power of ten they are scaled by.
    QString digits;
    qsizetype i = 0;
    while (i < body.size() && IsDigit(body[i]))
        digits += body[i++];
    int scale = 0;
    // Only the given decimal separator is accepted, and no grouping: with a period separator 1,5
    // fails at the trailing check, while .5 and 5. both parse.
    if (i < body.size() && body[i] == decimalSeparator) {
        ++i;
        while (i < body.size() && IsDigit(body[i])) {
            digits += body[i++];
            --scale;
        }
    }
    if (digits.isEmpty())
        NotANumber(text);
    if (i < body.size() && (body[i] == u'e' || body[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < body.size() && (body[i] == u'-' || body[i] == u'+'))
            negativeExponent = body[i++] == u'-';
        // An e with no digits after it fails here or, when other text follows, at the trailing
        // check.
        if (i == body.size())
            NotANumber(text);
        long exponent = 0;
        while (i < body.size() && IsDigit(body[i])) {
            // Far beyond any amount that fits; clamping keeps the arithmetic finite.
            exponent = std::min(exponent * 10 + (body[i++].unicode() - u'0'), 100000L);
        }
        scale += int(negativeExponent ? -exponent : exponent);
    }
    if (i != body.size())
        NotANumber(text);

    // Units are the value times 10^4: keep the digits down to that place, round
    // half away from zero on the first digit dropped.
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() && digits[firstNonZero] == u'0')
        ++firstNonZero;
    const QStringView significant = QStringView(digits).sliced(firstNonZero);
    if (significant.isEmpty())
        return {};
    // keep counts the significant digits at or above the 10^-4 place. 12.34567: digits 1234567,
    // scale -5, keep 6, so 123456 units, and the dropped 7 rounds up to 123457. 0.00005: keep 0,
    // the 5 rounds up to 1 unit. 2e3: keep 8 against one digit, so 2 gets 7 zeros, 20000000 units.
    const long keep = long(significant.size()) + scale + 4;
    std::uint64_t units = 0;
    if (keep > 0) {
        // keep above 19 means at least 10^19 units, more than any signed 64-bit count.
        if (keep > 19)
            NotANumber(text);
        const qsizetype kept = std::min<qsizetype>(keep, significant.size());
        if (!ParseMagnitude(significant.first(kept), units))
            NotANumber(text);
        if (keep > significant.size()) {
            const int zeros = int(keep - significant.size());
            if (units > std::numeric_limits<std::uint64_t>::max() / Pow10(zeros))
                NotANumber(text);
            units *= Pow10(zeros);
        } else if (keep < significant.size() && significant[keep] >= u'5') {
            ++units;
        }
    } else if (keep == 0 && significant[0] >= u'5') {
        units = 1;
    }
    // A negative result may reach one unit more than a positive one, the int64 minimum, and is
    // negated as in ParseInteger.
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<std::int64_t>::max());
    if (units > limit)
        NotANumber(text);
    if (negative)
        return TCurrency::FromUnits(units == 0 ? 0 : -std::int64_t(units - 1) - 1);
    return TCurrency::FromUnits(std::int64_t(units));
}

QString CurrencyToText(TCurrency value, QChar decimalSeparator)
{
    constexpr int kPrecision = 12;
    const bool negative = value.Units < 0;
    const std::uint64_t magnitude = negative ? std::uint64_t(-(value.Units + 1)) + 1 : std::uint64_t(value.Units);
    // Hundredths, rounded half away from zero.
    std::uint64_t cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    QString digits = DigitsOf(cents);
    // At most kPrecision significant digits: round off the hundredths or tenths that exceed them.
    const int intDigits = int(digits.size()) - 2;
    // Example: cents 1234567890123 have 11 integer digits and round to tenths, 1234567890120.
    // Rounding can add a digit: cents 99999999999995 become 10^14 and go on to exponent form.
    if (intDigits > kPrecision - 2 && intDigits <= kPrecision) {
        const std::uint64_t unit = Pow10(intDigits + 2 - kPrecision);
        cents = (cents / unit + (cents % unit >= unit / 2 ? 1 : 0)) * unit;
        digits = DigitsOf(cents);
    }
    // An amount that rounds to 0.00 is written without a sign.
    const QString sign = negative && cents != 0 ? QStringLiteral("-") : QString();
    if (int(digits.size()) - 2 > kPrecision) {
        // Too many integer digits for fixed notation: d.dddE<exponent>, as general formatting writes it.
        const int exponent = int(digits.size()) - 3;
        std::uint64_t mantissa = std::uint64_t(digits.left(kPrecision).toULongLong());
        if (digits[kPrecision] >= u'5')
            ++mantissa;
        QString mantissaDigits = DigitsOf(mantissa);
        // Rounding can carry the mantissa to 13 digits, and the exponent then grows by one. From
        // 10^14 cents the trace gives mantissa 1 and 1E12.
        const int shownExponent = exponent + int(mantissaDigits.size()) - kPrecision;
        while (mantissaDigits.size() > 1 && mantissaDigits.endsWith(u'0'))
            mantissaDigits.chop(1);
        QString text = sign + mantissaDigits.left(1);
        if (mantissaDigits.size() > 1)
            text += decimalSeparator + mantissaDigits.mid(1);
        return text + u'E' + QString::number(shownExponent);
    }
    // Pads to one integer digit and two decimals: 5 cents become 005, written 0.05 with a period
    // separator.
    if (digits.size() < 3)
        digits = QString(3 - digits.size(), u'0') + digits;
    return sign + digits.left(digits.size() - 2) + decimalSeparator + digits.right(2);
}

TCurrency AddCurrency(TCurrency a, TCurrency b)
{
    std::int64_t sum = 0;
    // __builtin_add_overflow, a GCC and Clang builtin, reports whether the sum overflowed.
    if (__builtin_add_overflow(a.Units, b.Units, &sum))
        throw EConvertError(QStringLiteral("Floating point overflow"));
    return TCurrency::FromUnits(sum);
}

QDateTime ZeroDateTime()
{
    // The value an empty date field reads as and an invalid date is written as.
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime TextToDate(const QString& text)
{
    const QLocale locale = QLocale::system();
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const QString trimmed = TrimControls(text).toString();
    QDate date = locale.toDate(trimmed, format);
    const bool twoDigitYear = !format.contains(QStringLiteral("yyyy")) && format.contains(QStringLiteral("yy"));
    if (date.isValid() && twoDigitYear) {
        // A two-digit year lies within 50 years of the current one, either way.
        const int windowStart = QDate::currentDate().year() - 50;
        int year = date.year() % 100 + windowStart / 100 * 100;
        if (year < windowStart)
            year += 100;
        date = QDate(year, date.month(), date.day());
    } else if (!date.isValid() && twoDigitYear) {
        // Accept a full year too, as a date written by hand often has one.
        QString longFormat = format;
        // Tried only after the short pattern fails; a date read this way keeps its full year and
        // skips the window.
        longFormat.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        date = locale.toDate(trimmed, longFormat);
    }
    if (!date.isValid())
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return QDateTime(date, QTime(0, 0));
}

QString DateToText(const QDateTime& value)
{
    // An invalid value writes the zero date; the time part is never written.
    const QDate date = value.isValid() ? value.date() : ZeroDateTime().date();
    return QLocale::system().toString(date, QLocale::ShortFormat);
}
