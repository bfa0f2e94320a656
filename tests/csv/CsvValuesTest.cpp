/*
 * Checks the text and number conversions used by the CSV file class. Currency text is read into a
 * fixed-point count of ten-thousandths and written back with two decimals, integers and dates are
 * parsed strictly, and every failure surfaces as EConvertError. Parameterised suites hold the
 * tables of inputs and expected results. The last test runs TCsvFile getters and setters, failing
 * ones included, and then checks that neither the C runtime locale nor Qt's default locale has
 * changed.
 */
#include "csv/CsvParser.h"
#include "csv/CsvValues.h"
#include "model/Errors.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>

#include <clocale>
#include <string>

namespace {

// One reading case: the text, the decimal separator it is read with, and the expected value in
// units of one ten-thousandth, so "12,5" read with ',' gives 125000.
struct CurrencyTextCase
{
    const char* text;
    char16_t decimalSeparator;
    std::int64_t units;
};

class TextToCurrencyTest : public ::testing::TestWithParam<CurrencyTextCase>
{
};

TEST_P(TextToCurrencyTest, ReadsExactDecimalsRoundedToFourPlaces)
{
    const CurrencyTextCase& c = GetParam();
    // The text is streamed on failure so that a broken row of the table names itself.
    EXPECT_EQ(TextToCurrency(QString::fromUtf8(c.text), c.decimalSeparator).Units, c.units) << c.text;
}

// Rounding goes half away from zero at the fourth decimal: "+0.00005" gives 1, "-0.00005" gives
// -1, "0.000049" gives 0 and "1.23456789" gives 12346. Exponents are applied before rounding, so
// "25E-2" is 2500. The two extreme strings land exactly on the int64 limits.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TextToCurrencyTest,
    ::testing::Values(CurrencyTextCase{"12,5", u',', 125000}, CurrencyTextCase{"12.5", u'.', 125000},
                      CurrencyTextCase{" -3 ", u'.', -30000}, CurrencyTextCase{"+0.00005", u'.', 1},
                      CurrencyTextCase{"-0.00005", u'.', -1}, CurrencyTextCase{"0.000049", u'.', 0},
                      CurrencyTextCase{"1.23456789", u'.', 12346}, CurrencyTextCase{"1e3", u'.', 10000000},
                      CurrencyTextCase{"25E-2", u'.', 2500}, CurrencyTextCase{".5", u'.', 5000},
                      CurrencyTextCase{"5.", u'.', 50000}, CurrencyTextCase{"0001,10", u',', 11000},
                      CurrencyTextCase{"922337203685477.5807", u'.', 9223372036854775807LL},
                      CurrencyTextCase{"-922337203685477.5808", u'.', std::numeric_limits<std::int64_t>::min()},
                      CurrencyTextCase{"0e999999999", u'.', 0}));

class NotACurrencyTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NotACurrencyTest, IsAConversionError)
{
    EXPECT_THROW(TextToCurrency(QString::fromUtf8(GetParam()), u'.'), EConvertError);
}

// "12,5" fails here because the separator is '.'. "922337203685477.5808" is one unit above the
// int64 maximum, so out-of-range text is an error rather than a wrapped value.
INSTANTIATE_TEST_SUITE_P(Texts, NotACurrencyTest,
                         ::testing::Values("", "abc", "12,5", "1.2.3", "1e", "e5", "-", "1 000", "922337203685477.5808",
                                           "1e20", "0x10", "1.5x", "NaN"));

struct CurrencyFormatCase
{
    std::int64_t units;
    char16_t decimalSeparator;
    const char* text;
};

class CurrencyToTextTest : public ::testing::TestWithParam<CurrencyFormatCase>
{
};

TEST_P(CurrencyToTextTest, WritesTwoDecimalsAndTwelveSignificantDigits)
{
    const CurrencyFormatCase& c = GetParam();
    EXPECT_EQ(CurrencyToText(TCurrency::FromUnits(c.units), c.decimalSeparator), QString::fromUtf8(c.text));
}

// Output keeps two decimals, rounded half away from zero, so -40 units is "0.00" with no minus
// sign while -50 is "-0.01". Values are cut to twelve significant digits: 123456789012345 units is
// 12345678901.2345, which is shown as "12345678901.20", and 9999999999999950 rounds up to "1E12".
INSTANTIATE_TEST_SUITE_P(
    Numbers, CurrencyToTextTest,
    ::testing::Values(CurrencyFormatCase{30000, u'.', "3.00"}, CurrencyFormatCase{125000, u',', "12,50"},
                      CurrencyFormatCase{-10050, u'.', "-1.01"}, CurrencyFormatCase{40, u'.', "0.00"},
                      CurrencyFormatCase{-40, u'.', "0.00"}, CurrencyFormatCase{-50, u'.', "-0.01"},
                      CurrencyFormatCase{12345678901250, u'.', "1234567890.13"},
                      CurrencyFormatCase{123456789012345, u'.', "12345678901.20"},
                      CurrencyFormatCase{9999999999999950, u'.', "1E12"},
                      CurrencyFormatCase{9223372036854775807LL, u',', "9,22337203685E14"},
                      CurrencyFormatCase{std::numeric_limits<std::int64_t>::min(), u'.', "-9.22337203685E14"}));

TEST(CurrencySum, OverflowIsAnError)
{
    EXPECT_EQ(AddCurrency(TCurrency::FromUnits(2), TCurrency::FromUnits(-5)).Units, -3);
    // Adding one to the largest unit count must throw instead of wrapping to the minimum.
    EXPECT_THROW(AddCurrency(TCurrency::FromUnits(std::numeric_limits<std::int64_t>::max()), TCurrency::FromUnits(1)),
                 EConvertError);
}

TEST(Integers, DecimalTextWithinRange)
{
    EXPECT_EQ(TextToInt32(QStringLiteral("-2147483648")), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(TextToInt32(QStringLiteral(" +17 ")), 17);
    EXPECT_EQ(TextToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    // Each listed text must fail on its own, and streaming it identifies the one that did not.
    // "2147483648" is one past the int32 maximum.
    for (const char* text : {"2147483648", "", "-", "1 2", "0x1", "1.0", "abc"})
        EXPECT_THROW(TextToInt32(QString::fromUtf8(text)), EConvertError) << text;
    EXPECT_THROW(TextToInt64(QStringLiteral("9223372036854775808")), EConvertError);
}

TEST(Dates, WrittenAndReadInTheSystemShortFormat)
{
    for (const QDate& date : {QDate(2024, 2, 29), QDate(1999, 12, 31), QDate(2030, 1, 1)}) {
        // The time of day is dropped when the date is written, so reading the text back gives the
        // same date at midnight.
        const QString text = DateToText(QDateTime(date, QTime(13, 5)));
        EXPECT_EQ(text, QLocale::system().toString(date, QLocale::ShortFormat));
        EXPECT_EQ(TextToDate(text), QDateTime(date, QTime(0, 0))) << text.toStdString();
    }
    EXPECT_THROW(TextToDate(QStringLiteral("not a date")), EConvertError);
}

// Conversions must leave every process-wide formatting setting as it was,
// also when they fail.
TEST(Conversions, LeaveTheProcessLocaleUnchanged)
{
    // The result is copied into a std::string because the text setlocale returns may be
    // overwritten by later setlocale calls.
    const std::string cLocaleBefore = std::setlocale(LC_ALL, nullptr);
    const QLocale qtDefaultBefore;

    TCsvFile csv;
    csv.SetDecimalSeparator(u',');
    // The line is loaded while ',' is the decimal separator; ';' is then set as the field
    // separator for the cells read below.
    csv.LoadFromStrings({QStringLiteral("\"1,5\";x;31.12.2020")});
    csv.SetSeparator(u';');
    // Writes 1.2345 into row 2, past the single loaded row. Read back with ',' and two decimals,
    // it becomes "1,23".
    csv.SetAsFloat(2, 1, TCurrency::FromUnits(12345));
    csv.SetAsDate(2, 2, QDateTime(QDate(2020, 1, 2), QTime()));
    EXPECT_EQ(csv.GetAsString(2, 1), "1,23");
    // Row 1's second cell holds "x", and these three calls all throw. The locale checks below
    // therefore also cover conversions that fail.
    EXPECT_THROW(csv.GetAsFloat(1, 2), EConvertError);
    EXPECT_THROW(csv.GetAsDate(1, 2), EConvertError);
    EXPECT_THROW(csv.RowSum(1, 2, 2, true), EConvertError);
    // A successful date read, so both outcomes run before the locales are compared.
    csv.GetAsDate(2, 2);

    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), cLocaleBefore);
    EXPECT_EQ(QLocale().name(), qtDefaultBefore.name());
    EXPECT_EQ(QLocale().decimalPoint(), qtDefaultBefore.decimalPoint());
}

} // namespace
