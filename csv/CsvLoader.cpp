#include "csv/CsvFiles.h"

#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/RowRules.h"
#include "csv/StringArena.h"
#include "csv/TextReader.h"
#include "csv/UniqueName.h"
#include "model/Errors.h"

#include <QFile>

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

// Records read before the rest of the file is estimated from them.
constexpr std::int64_t kSizingRows = 65536;

} // namespace

QString FileBaseName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool LoadCsvAccounts(const QString& fileName, TCsvParamRec& params, TAccountList& accounts, TRowRules* rules)
{
    // Converted even when the file cannot be opened: the caller's record reads the same either way.
    params.Convert();
    QFile file;
    OpenCsvFile(file, fileName);
    return LoadCsvAccounts(file, fileName, params, accounts, rules);
}

bool LoadCsvAccounts(QIODevice& device, const QString& fileName, TCsvParamRec& params, TAccountList& accounts,
                     TRowRules* rules)
{
    params.Convert();
    // 1-based columns; 0 or less for an unmapped field.
    const std::array columns = params.ColInts.Fields();
    const int lastColumn = std::max(0, *std::max_element(columns.begin(), columns.end()));
    const std::int64_t first = std::max(params.FirstRow, 1);
    const std::int64_t last = params.LastRow;
    const QString baseName = FileBaseName(fileName);
    QChar separator = IsCsvSeparator(params.Separator) ? params.Separator : QChar();

    // Rows become accounts as the file is read, so that its lines are never all
    // held at once. A row is a record: one line, or several when a quoted field
    // holds line breaks. The accounts reach the list only once the whole file
    // has decoded: an encoding error anywhere leaves the list as it was, and a
    // malformed record keeps the accounts before it.
    TTextReader reader(device, params.CodePage);
    TAccountList made;
    TNameList names;
    TStringArena texts;
    std::u16string scratch;
    std::vector<QStringView> fields(size_t(lastColumn) + 1); // [0] stays empty, for unmapped fields
    TCsvRecordJoiner joiner;
    std::int64_t line = 0; // file lines read
    std::int64_t row = 0;  // records begun
    QString failure;       // the message of the first malformed record in the range
    // Records are looked at up to the last row of the range, until one fails.
    const auto scanning = [&] { return lastColumn > 0 && failure.isEmpty() && row <= last; };
    if (rules)
        rules->Begin(columns);

    // Makes the account of the record of row that starts on file line firstLine.
    const auto addRow = [&](QStringView record, std::int64_t firstLine) {
        // Rules look at every cell of the row; without them the cells past the
        // last mapped column are not kept.
        if (rules)
            fields.resize(size_t(lastColumn) + 1);
        std::fill(fields.begin(), fields.end(), QStringView());
        std::size_t column = 0;
        const TCsvSplit split = SplitCsvRecord(record, separator, kCsvQuote, scratch, [&](QStringView text) {
            if (++column < fields.size())
                fields[column] = text;
            else if (rules)
                fields.push_back(text);
        });
        if (!split.Ok())
            return split;
        std::array<QStringView, 7> cells;
        bool empty = true;
        for (size_t i = 0; i < columns.size(); ++i) {
            cells[i] = fields[size_t(std::max(0, columns[i]))];
            empty = empty && cells[i].isEmpty();
        }
        const std::span<const QStringView> allCells(fields.data() + 1, fields.size() - 1);
        if (empty || (rules && rules->Skip(allCells)))
            return split;
        const QString name = cells[0].isEmpty() ? baseName + QStringLiteral(" - Line ") + QString::number(firstLine)
                                                : texts.Copy(cells[0]);
        // The name's slot in the table is fetched while the other texts are copied.
        const std::uint64_t nameHash = names.Prepare(name);
        QString url = texts.Copy(cells[4]);
        QString userName = texts.Copy(cells[5]);
        QString password = texts.Copy(cells[6]);
        QString notes = texts.Copy(cells[2]);
        QString tags = texts.Copy(cells[3]);
        QString description = texts.Copy(cells[1]);
        auto account = std::make_unique<TKeePass2VmrEntry>(UniqueName(names, name, nameHash));
        account->SetURL(std::move(url));
        account->SetUserName(std::move(userName));
        account->SetPassword(std::move(password));
        account->SetNotes(std::move(notes));
        account->SetTags(std::move(tags));
        account->SetDescription(std::move(description));
        account->SetSourceLine(firstLine);
        account->SetSourceRow(std::int32_t(row));
        if (rules)
            rules->Finish(row, allCells, *account);
        made.push_back(std::move(account));
        return split;
    };
    // Once the first records have shown how long a record is, the name table
    // and the list are sized for the whole file, so that they need not grow on
    // the way. The device has read at least as far as the records: the estimate
    // falls short rather than over.
    const auto reserveFor = [&](const TTextReader& source) {
        const qint64 read = source.DevicePos();
        if (source.DeviceSize() < 0 || read <= 0 || source.DeviceSize() <= read)
            return;
        const double estimate = double(source.DeviceSize()) / double(read) * double(kSizingRows);
        const auto records = std::size_t(std::min(estimate, double(last - first + 1)));
        names.Reserve(records);
        made.reserve(records);
    };
    const auto fail = [&](TCsvFault fault, std::int64_t faultLine) {
        failure = CsvRecordErrorMessage(fault, faultLine);
        joiner.Reset();
    };
    // A record that is complete: made into an account when it is in the range.
    const auto takeRecord = [&](QStringView record, std::int64_t firstLine) {
        if (row < first)
            return;
        const TCsvSplit split = addRow(record, firstLine);
        if (!split.Ok())
            fail(split.Fault, split.Fault == TCsvFault::OpenQuote ? firstLine : CsvLineAt(record, split.At, firstLine));
    };

    try {
        reader.ReadLines([&](QStringView text) {
            ++line;
            if (joiner.Active()) {
                switch (joiner.Add(text, reader.LineBreak(), line, separator, kCsvQuote)) {
                case TCsvRecordJoiner::TStep::Open:
                    return;
                case TCsvRecordJoiner::TStep::TooLong:
                    fail(TCsvFault::TooLong, joiner.OpenLine());
                    return;
                case TCsvRecordJoiner::TStep::Complete:
                    takeRecord(joiner.Text(), joiner.FirstLine());
                    joiner.Reset();
                    return;
                }
            }
            if (++row > kMaxCsvRows)
                TooManyCsvLines();
            if (row == kSizingRows && scanning())
                reserveFor(reader);
            if (separator.isNull() && !text.isEmpty())
                separator = DetectCsvSeparator(text);
            if (!scanning())
                return;
            if (row >= first) {
                // Most records are one line: split at once, and gather lines only
                // when a quoted field runs on.
                const TCsvSplit split = addRow(text, line);
                if (split.Fault == TCsvFault::OpenQuote)
                    joiner.Start(text, reader.LineBreak(), line);
                else if (!split.Ok())
                    fail(split.Fault, line);
                return;
            }
            bool opened = false;
            if (ScanCsvLine(text, separator, kCsvQuote, TCsvScanState::FieldStart, opened) == TCsvScanState::Quoted)
                joiner.Start(text, reader.LineBreak(), line);
        });
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }
    // A quoted field still open at the end would hide the rows after it.
    if (joiner.Active())
        fail(TCsvFault::OpenQuote, joiner.OpenLine());

    if (accounts.empty()) {
        accounts = std::move(made);
    } else {
        accounts.reserve(accounts.size() + made.size());
        std::move(made.begin(), made.end(), std::back_inserter(accounts));
    }
    if (!failure.isEmpty())
        throw Exception(failure);
    return true;
}
