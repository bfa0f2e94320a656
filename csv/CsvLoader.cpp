#include "csv/CsvFiles.h"

#include "csv/CsvParser.h"
#include "csv/CsvSplit.h"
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
    // held at once. The accounts reach the list only once the whole file has
    // decoded: an encoding error anywhere leaves the list as it was, and a
    // malformed line keeps the accounts before it.
    TTextReader reader(device, params.CodePage);
    TAccountList made;
    TNameList names;
    TStringArena texts;
    std::u16string scratch;
    std::vector<QStringView> fields(size_t(lastColumn) + 1); // [0] stays empty, for unmapped fields
    std::int64_t row = 0;
    bool malformed = false;
    if (rules)
        rules->Begin(columns);

    const auto addRow = [&](QStringView line) {
        // Rules look at every cell of the row; without them the cells past the
        // last mapped column are not kept.
        if (rules)
            fields.resize(size_t(lastColumn) + 1);
        std::fill(fields.begin(), fields.end(), QStringView());
        std::size_t column = 0;
        const bool wellFormed = SplitCsvLine(line, separator, kCsvQuote, scratch, [&](QStringView text) {
            if (++column < fields.size())
                fields[column] = text;
            else if (rules)
                fields.push_back(text);
        });
        if (!wellFormed) {
            malformed = true;
            return;
        }
        std::array<QStringView, 7> cells;
        bool empty = true;
        for (size_t i = 0; i < columns.size(); ++i) {
            cells[i] = fields[size_t(std::max(0, columns[i]))];
            empty = empty && cells[i].isEmpty();
        }
        const std::span<const QStringView> allCells(fields.data() + 1, fields.size() - 1);
        if (empty || (rules && rules->Skip(allCells)))
            return;
        const QString name =
            cells[0].isEmpty() ? baseName + QStringLiteral(" - Line ") + QString::number(row) : texts.Copy(cells[0]);
        auto account = std::make_unique<TKeePass2VmrEntry>(UniqueName(names, name));
        account->SetURL(texts.Copy(cells[4]));
        account->SetUserName(texts.Copy(cells[5]));
        account->SetPassword(texts.Copy(cells[6]));
        account->SetNotes(texts.Copy(cells[2]));
        account->SetTags(texts.Copy(cells[3]));
        account->SetDescription(texts.Copy(cells[1]));
        if (rules)
            rules->Finish(row, allCells, *account);
        made.push_back(std::move(account));
    };

    try {
        reader.ReadLines([&](QStringView line) {
            if (++row > kMaxCsvRows)
                TooManyCsvLines();
            if (separator.isNull() && !line.isEmpty())
                separator = DetectCsvSeparator(line);
            if (lastColumn > 0 && !malformed && row >= first && row <= last)
                addRow(line);
        });
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }

    if (accounts.empty()) {
        accounts = std::move(made);
    } else {
        accounts.reserve(accounts.size() + made.size());
        std::move(made.begin(), made.end(), std::back_inserter(accounts));
    }
    if (malformed)
        throw Exception(kCsvReadErrorMessage);
    return true;
}
