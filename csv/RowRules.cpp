/*
 * Applies a load's row rules to each row. Begin records which columns the seven fields take and
 * clears the left-out record. Skip tests a row against the skip list. Finish either appends the
 * row's unmapped non-empty cells to the account's note as "Name: value" lines, or marks them for
 * LeftOut to report when other columns are not kept. ColumnName and LeftOutNotice turn column
 * numbers into letters and a message.
 */
#include "csv/RowRules.h"

#include "csv/CsvValues.h"

#include <algorithm>

void TRowRules::Begin(const std::array<int, 7>& fieldColumns)
{
    FFieldColumns = fieldColumns;
    FLeftOut.clear();
}

bool TRowRules::Skip(std::span<const QStringView> cells) const
{
    return std::any_of(Skips.begin(), Skips.end(), [&](const TSkip& skip) {
        const QStringView cell =
            skip.Column >= 1 && size_t(skip.Column) <= cells.size() ? cells[size_t(skip.Column - 1)] : QStringView();
        return cell.compare(skip.Text, Qt::CaseInsensitive) == 0;
    });
}

void TRowRules::Finish(std::int64_t row, std::span<const QStringView> cells, TKeePass2VmrEntry& account)
{
    if (HeaderRow > 0 && row == HeaderRow)
        return;
    QString lines;
    for (size_t i = 0; i < cells.size(); ++i) {
        const int column = int(i) + 1;
        // A cell of blanks alone says nothing worth a line.
        const QStringView value = TrimControls(cells[i]);
        if (value.isEmpty() || Mapped(column))
            continue;
        if (!KeepOtherColumns) {
            // FLeftOut grows to the highest column seen; column 3 sets FLeftOut[2].
            if (FLeftOut.size() < size_t(column))
                FLeftOut.resize(size_t(column));
            FLeftOut[i] = true;
            continue;
        }
        // A header name of blanks alone falls back to the column's letter.
        const QString name = i < size_t(ColumnNames.size()) && !TrimControls(ColumnNames[qsizetype(i)]).isEmpty()
                                 ? TrimControls(ColumnNames[qsizetype(i)]).toString()
                                 : ColumnName(column);
        if (!lines.isEmpty())
            lines += u'\n';
        lines += name;
        lines += QStringLiteral(": ");
        lines += value;
    }
    if (lines.isEmpty())
        return;
    const QString& note = account.Notes();
    // An existing note stays first, with the new lines after a line break.
    account.SetNotes(note.isEmpty() ? lines : note + u'\n' + lines);
}

std::vector<int> TRowRules::LeftOut() const
{
    std::vector<int> columns;
    for (size_t i = 0; i < FLeftOut.size(); ++i) {
        if (FLeftOut[i])
            columns.push_back(int(i) + 1);
    }
    return columns;
}

bool TRowRules::Mapped(int column) const
{
    return std::find(FFieldColumns.begin(), FFieldColumns.end(), column) != FFieldColumns.end();
}

QString ColumnName(int column)
{
    QString name;
    // Letters without a zero digit: for column 28, (28-1)%26 gives "B", then n becomes 1 and gives
    // "A", so "AB". Column 0 or less gives empty text.
    for (int n = column; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

QString LeftOutNotice(const std::vector<int>& columns)
{
    if (columns.empty())
        return {};
    QStringList names;
    for (const int column : columns)
        names << ColumnName(column);
    return columns.size() == 1
               ? QStringLiteral("Column %1 holds text that will not be imported").arg(names.front())
               : QStringLiteral("Columns %1 hold text that will not be imported").arg(names.join(QStringLiteral(", ")));
}
