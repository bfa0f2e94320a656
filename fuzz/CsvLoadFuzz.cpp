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
// one of the loader's messages, no two of the accounts it makes have names
// that are equal ignoring letter case, and the outcome is exactly that of the
// plain way to load: store every record in a document, then read each row of
// the range cell by cell, numbering names by searching from (2) each time and
// counting the file line of each record from the line breaks of those before.
// Records over several lines come from quoted fields that hold line breaks;
// the seeds in fuzz/corpus/CsvLoadFuzz have some.
#include "csv/CsvFiles.h"
#include "csv/CsvParser.h"
#include "csv/CsvSplit.h"
#include "csv/TextReader.h"
#include "model/Errors.h"
#include "tests/support/PlainUniqueName.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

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

// An account's texts in the order title, description, notes, tags, URL, login, password.
using TAccountTexts = std::array<QString, 7>;

struct TOutcome
{
    std::optional<QString> Error; // the message of the exception the load ends with
    std::vector<TAccountTexts> Accounts;
};

TAccountTexts TextsOf(const TKeePass2VmrEntry& account)
{
    return {account.Title(), account.Description(), account.Notes(), account.Tags(),
            account.URL(),   account.UserName(),    account.Password()};
}

// Line breaks in a record: CR LF, LF and a lone CR count one each.
std::int64_t LineBreaks(QStringView text)
{
    std::int64_t breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++breaks;
    }
    return breaks;
}

// The loader's message without the English line that names the place.
QString WithoutPlace(const QString& message)
{
    const qsizetype end = message.indexOf(QStringLiteral(".\r\nLine "));
    return end < 0 ? message : message.first(end);
}

TOutcome PlainLoad(const QByteArray& bytes, TCsvParamRec params)
{
    params.Convert();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TCsvFile csv;
    csv.SetSeparator(params.Separator);
    try {
        TTextReader reader(buffer, params.CodePage);
        csv.LoadFromReader(reader);
    } catch (const EEncodingError& error) {
        return {WithCodePageHint(error.Message()), {}};
    }
    const std::array columns = params.ColInts.Fields();
    TOutcome outcome;
    QStringList names;
    const int last = std::min(params.LastRow, csv.RowCount());
    // The file line on which each row starts: one more than the lines of the rows before.
    std::vector<std::int64_t> lines{1};
    for (int row = 1; row <= last; ++row)
        lines.push_back(lines.back() + 1 + LineBreaks(csv.RowText(row)));
    for (int row = std::max(params.FirstRow, 1); row <= last; ++row) {
        TAccountTexts texts;
        bool empty = true;
        try {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                texts[i] = columns[i] < 1 ? QString() : csv.GetAsString(row, columns[i]);
                empty = empty && texts[i].isEmpty();
            }
        } catch (const Exception& error) {
            outcome.Error = error.Message();
            break;
        }
        if (empty)
            continue;
        texts[0] = PlainUniqueName(
            names, texts[0].isEmpty() ? QStringLiteral("accounts - Line %1").arg(lines[size_t(row - 1)]) : texts[0]);
        outcome.Accounts.push_back(texts);
    }
    // A quoted field never closed runs to the end of the file in the last row;
    // when that row starts before the range, it hides the rows of the range,
    // and the load fails rather than find nothing.
    const bool mapped = std::any_of(columns.begin(), columns.end(), [](int c) { return c >= 1; });
    if (!outcome.Error && mapped && csv.RowCount() >= 1 && csv.RowCount() < std::max(params.FirstRow, 1) &&
        csv.RowCount() <= params.LastRow) {
        std::u16string scratch;
        const TCsvSplit split = SplitCsvRecord(csv.RowText(csv.RowCount()), csv.Separator(), kCsvQuote, scratch,
                                               [](QStringView) {});
        if (split.Fault == TCsvFault::OpenQuote)
            outcome.Error = kCsvReadErrorMessage;
    }
    return outcome;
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
    TOutcome outcome;
    try {
        Check(LoadCsvAccounts(buffer, QStringLiteral("/fuzz/accounts.csv"), params, accounts));
    } catch (const EEncodingError& error) {
        Check(error.Message().endsWith(kCodePageHint));
        Check(accounts.empty());
        outcome.Error = error.Message();
    } catch (const Exception& error) {
        // A malformed record inside the range; the rows before it stay loaded.
        // The message names the line, which lies in the file.
        Check(error.Message().startsWith(kCsvReadErrorMessage + QStringLiteral(".\r\nLine ")));
        const qsizetype digits = kCsvReadErrorMessage.size() + 8;
        const qsizetype colon = error.Message().indexOf(u':', digits);
        bool number = false;
        const qint64 line = error.Message().mid(digits, colon - digits).toLongLong(&number);
        Check(number && line >= 1 && line <= bytes.count('\n') + bytes.count('\r') + 1);
        outcome.Error = WithoutPlace(error.Message());
    }
    CheckAccounts(accounts, params);

    if (accounts.size() > 400) // the plain numbering of names is quadratic
        return 0;
    for (const auto& account : accounts)
        outcome.Accounts.push_back(TextsOf(*account));
    const TOutcome plain = PlainLoad(bytes, params);
    Check(outcome.Error == plain.Error);
    Check(outcome.Accounts == plain.Accounts);
    return 0;
}
