#include "csv/CsvFiles.h"

#include "csv/CsvParser.h"
#include "csv/TextReader.h"
#include "csv/UniqueName.h"
#include "model/Errors.h"

#include <QFile>

#include <algorithm>

QString FileBaseName(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool LoadCsvAccounts(const QString& fileName, TCsvParamRec& params, TAccountList& accounts)
{
    params.Convert();
    QFile file;
    OpenCsvFile(file, fileName);
    return LoadCsvAccounts(file, fileName, params, accounts);
}

bool LoadCsvAccounts(QIODevice& device, const QString& fileName, TCsvParamRec& params, TAccountList& accounts)
{
    params.Convert();
    TCsvFile csv;
    TTextReader reader(device, params.CodePage);
    TNameList names;
    const QString baseName = FileBaseName(fileName);

    csv.SetSeparator(params.Separator);
    try {
        csv.LoadFromReader(reader);
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }

    const std::array<int, 7> columns{params.ColInts.NameClm,    params.ColInts.DescriptionClm, params.ColInts.NoteClm,
                                     params.ColInts.TagsClm,    params.ColInts.AddressClm,     params.ColInts.LoginClm,
                                     params.ColInts.PasswordClm};
    const std::int64_t first = std::max(params.FirstRow, 1);
    const std::int64_t last = std::min(params.LastRow, csv.RowCount());
    if (last >= first) {
        names.Reserve(qsizetype(last - first + 1));
        accounts.reserve(accounts.size() + size_t(last - first + 1));
    }
    std::array<QString, 7> cells;
    for (std::int64_t row = first; row <= last; ++row) {
        bool empty = true;
        for (size_t i = 0; i < columns.size(); ++i) {
            cells[i] = columns[i] < 1 ? QString() : csv.GetAsString(int(row), columns[i]);
            empty = empty && cells[i].isEmpty();
        }
        if (empty)
            continue;
        QString name = cells[0].isEmpty() ? baseName + QStringLiteral(" - Line ") + QString::number(row) : cells[0];
        auto account = std::make_unique<TKeePass2VmrEntry>(UniqueName(names, name));
        account->SetURL(cells[4]);
        account->SetUserName(cells[5]);
        account->SetPassword(cells[6]);
        account->SetNotes(cells[2]);
        account->SetTags(cells[3]);
        account->SetDescription(cells[1]);
        accounts.push_back(std::move(account));
    }
    return true;
}
