// Loads accounts from bytes, as the Load button does from a file.
//
// The first eleven bytes choose the parameters:
//   0    bits 0-1 the encoding (ANSI, UTF-8, UTF-16 LE, the out-of-range value
//        255); bits 2-4 the locale that picks the ANSI code page
//   1    the separator (comma, semicolon, tab, none, an invalid character)
//   2    the first row, as a signed byte
//   3    the last row; 255 for the end of the file
//   4-10 the column letter of name, description, note, tags, address, login and
//        password: none, A-Z, or a few lower-case letters
// The rest is the file.
//
// Besides crashes, leaks and hangs: a load either returns true or fails with
// one of the loader's messages, and no two of the accounts it makes have names
// that are equal ignoring letter case.
#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "model/Errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kHeaderBytes = 11;

constexpr std::array<TCodePage, 4> kCodePages{TCodePage::cpDefault, TCodePage::cpUTF8, TCodePage::cpUTF16,
                                              TCodePage(255)};
// Single-byte and multi-byte ANSI code pages alike.
constexpr std::array<const char*, 8> kLocales{"C",          "cs_CZ.UTF-8", "ru_RU.UTF-8", "ja_JP.UTF-8",
                                              "zh_CN.UTF-8", "el_GR.UTF-8", "ar_SA.UTF-8", "th_TH.UTF-8"};
constexpr std::array<char16_t, 5> kSeparators{u',', u';', u'\t', u'\0', u'x'};

const QString kCodePageHint = QStringLiteral(".\r\nTry to change Code page.");

QChar ColumnOf(std::uint8_t b)
{
    const int pick = b % 32;
    if (pick == 0)
        return QChar();
    if (pick <= 26)
        return QChar(char16_t(u'A' + pick - 1));
    return QChar(char16_t(u'a' + pick - 27));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

TCsvParamRec ParamsOf(const std::uint8_t* header)
{
    TCsvParamRec params;
    params.CodePage = kCodePages[header[0] & 3];
    params.Separator = kSeparators[header[1] % kSeparators.size()];
    params.FirstRow = std::int8_t(header[2]);
    params.LastRow = header[3] == 255 ? TCsvParamRec::kLastRowEnd : header[3];
    params.Cols = TCsvColChars{ColumnOf(header[4]),  ColumnOf(header[5]), ColumnOf(header[6]),
                               ColumnOf(header[7]),  ColumnOf(header[8]), ColumnOf(header[9]),
                               ColumnOf(header[10])};
    return params;
}

void CheckAccounts(const TAccountList& accounts, const TCsvParamRec& params)
{
    const std::int64_t first = std::max(params.FirstRow, 1);
    Check(std::int64_t(accounts.size()) <= std::max<std::int64_t>(0, std::int64_t(params.LastRow) - first + 1));
    for (const auto& account : accounts) {
        Check(!account->Title().isEmpty());
        Check(account->Selected());
        Check(account->DataFilesCount() == 0);
    }
    // Pairwise, so that the check does not share the loader's idea of case folding.
    if (accounts.size() > 400)
        return;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        for (std::size_t j = i + 1; j < accounts.size(); ++j)
            Check(accounts[i]->Title().compare(accounts[j]->Title(), Qt::CaseInsensitive) != 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeaderBytes)
        return 0;
    setenv("LC_ALL", kLocales[(data[0] >> 2) & 7], 1);
    TCsvParamRec params = ParamsOf(data);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + kHeaderBytes),
                                                     qsizetype(size - kHeaderBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);

    TAccountList accounts;
    try {
        Check(LoadCsvAccounts(buffer, QStringLiteral("/fuzz/accounts.csv"), params, accounts));
    } catch (const EEncodingError& error) {
        Check(error.Message().endsWith(kCodePageHint));
        Check(accounts.empty());
        return 0;
    } catch (const Exception& error) {
        // A malformed line inside the range; the rows before it stay loaded.
        Check(error.Message() == kCsvReadErrorMessage);
    }
    CheckAccounts(accounts, params);
    return 0;
}
