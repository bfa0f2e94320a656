#pragma once

#include "model/KeeTypes.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// What a load does with a row beyond filling the seven fields: it may leave the
// row out, add the cells of the columns that no field takes to the account's
// note, and it notes which such columns held text.
//
// The loader hands every row of the range to it as all the row's cells
// (cells[0] is column A), and each account it made from one.
class TRowRules
{
public:
    // Leaves out a row whose cell in Column (1 for A) equals Text, ignoring case.
    struct TSkip
    {
        int Column = 0;
        QString Text;
    };

    std::vector<TSkip> Skips;
    // Add "Name: value" lines for the other columns' non-empty cells to the note.
    bool KeepOtherColumns = false;
    // The header row's cells, which name the columns in those lines; a column
    // without a name there goes by its letter.
    QStringList ColumnNames;
    // The row that holds the column names (1 for the first), 0 when there is
    // none. Its cells are names, not data: never note lines, never left out.
    std::int64_t HeaderRow = 0;

    // Called by the loader before the first row, with the column of each field
    // in field order (1 for A; 0 or less for none). Forgets earlier results.
    void Begin(const std::array<int, 7>& fieldColumns);
    // Whether the row is left out; it then makes no account.
    bool Skip(std::span<const QStringView> cells) const;
    // Completes the account made from the row: the other columns into the
    // note, or noted as left out.
    void Finish(std::int64_t row, std::span<const QStringView> cells, TKeePass2VmrEntry& account);

    // The columns (1 for A) that held text in a row that became an account but
    // went nowhere, in column order.
    std::vector<int> LeftOut() const;

private:
    bool Mapped(int column) const;

    std::array<int, 7> FFieldColumns{};
    std::vector<bool> FLeftOut; // by column - 1
};

// A column's name by its number: A to Z, then AA, AB and so on.
QString ColumnName(int column);

// "Column H holds text that will not be imported" or "Columns H, J hold text
// that will not be imported"; empty for no columns.
QString LeftOutNotice(const std::vector<int>& columns);
