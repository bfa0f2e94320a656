/*
 * Serves the account list to a table view as a seven-column grid, reading each cell straight from
 * the account objects it holds by reference. Row count comes from FRows, which only the
 * constructor and Refresh set. AccountAt also checks the list's live length, so a list that shrank
 * before the next Refresh gives blank cells instead of a bad read. Ticks change through ToggleAll
 * and ToggleRow: these write the accounts' Selected flags and then tell the view to redraw column
 * 0.
 */
#include "app/AccountsModel.h"

#include "csv/CsvRecords.h"

#include <QTextDocument>

#include <algorithm>

namespace {
// Indexed by column; slot 0 stays empty because data draws the tick column's header from
// FHeaderTicked through TickMark.
const QString kHeaders[TAccountsModel::kColumnCount] = {
    QString(),
    QStringLiteral("Name"),
    QStringLiteral("Description"),
    QStringLiteral("Note"),
    QStringLiteral("Tags"),
    QStringLiteral("Server address"),
    QStringLiteral("Login user"),
};

// Column 6 and any column without a case fall to the login user; column 0 never gets here because
// data handles it first.
const QString& FieldOf(const TKeePass2VmrEntry& account, int column)
{
    switch (column) {
    case 1:
        return account.Title();
    case 2:
        return account.Description();
    case 3:
        return account.Notes();
    case 4:
        return account.Tags();
    case 5:
        return account.URL();
    default:
        return account.UserName();
    }
}

QString TickMark(bool ticked)
{
    return ticked ? kTickedMark : kUntickedMark;
}

// The tool tip of an account's row. The password itself is never part of it.
QString AccountHint(const TKeePass2VmrEntry& account)
{
    // Tool tips on this platform break lines at '\n'.
    QString hint = QStringLiteral("Name: ") + account.Title();
    // Lines with an empty value are skipped, so an account with only a name gets two lines: the
    // name and the password state.
    const auto addLine = [&hint](const QString& label, const QString& value) {
        if (!value.isEmpty())
            hint += u'\n' + label + value;
    };
    addLine(QStringLiteral("Server address: "), account.URL());
    addLine(QStringLiteral("Login user: "), account.UserName());
    addLine(QStringLiteral("Description : "), account.Description());
    addLine(QStringLiteral("Note: "), account.Notes());
    hint += account.Password().isEmpty() ? QStringLiteral("\nPassword: missing") : QStringLiteral("\nPassword: exists");
    return hint;
}
} // namespace

TAccountsModel::TAccountsModel(const TAccountList& accounts, QObject* parent)
    : QAbstractTableModel(parent), FAccounts(accounts), FRows(int(accounts.size()))
{
}

int TAccountsModel::rowCount(const QModelIndex& parent) const
{
    // An empty list still gets one blank row: FRows 0 gives a row count of 1, and AccountAt
    // returns null for that row, so each of its cells is empty.
    return parent.isValid() ? 0 : std::max(FRows, 1);
}

int TAccountsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

TKeePass2VmrEntry* TAccountsModel::AccountAt(int row) const
{
    // FRows can lag behind the list between Refresh calls, so both bounds are checked.
    if (row < 0 || row >= FRows || row >= int(FAccounts.size()))
        return nullptr;
    return FAccounts[row].get();
}

QVariant TAccountsModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // Null for the blank row of an empty list and for rows past the list's current length; both
    // roles below test for it.
    const TKeePass2VmrEntry* account = AccountAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (!account)
            return QString();
        if (index.column() == 0)
            return TickMark(account->Selected());
        // A note of several lines keeps the row one line high.
        return u' ' + FirstLineOf(FieldOf(*account, index.column()));
    case Qt::ToolTipRole:
        // A tool tip that looks like markup is shown as rich text; the file's
        // text must show as it is, so the hint goes as escaped, preformatted text.
        return account && index.column() > 0 ? Qt::convertFromPlainText(AccountHint(*account), Qt::WhiteSpacePre)
                                             : kGridHint;
    default:
        return {};
    }
}

QVariant TAccountsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return section == 0 ? TickMark(FHeaderTicked) : kHeaders[section];
    case Qt::ToolTipRole:
        return kGridHint;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags TAccountsModel::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void TAccountsModel::Refresh()
{
    beginResetModel();
    FRows = int(FAccounts.size());
    FHeaderTicked = true;
    endResetModel();
    // The header tick was just set to ticked, so its cell (section 0) is told to redraw.
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

void TAccountsModel::ToggleAll()
{
    FHeaderTicked = !FHeaderTicked;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
    // Loops to FRows, not the list length, so only rows the view knows about change; AccountAt
    // skips any index past the list.
    for (int row = 0; row < FRows; ++row)
        if (TKeePass2VmrEntry* account = AccountAt(row))
            account->SetSelected(FHeaderTicked);
    // With no accounts there is no row range to signal, since index(-1, 0) would be invalid.
    if (FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, 0), {Qt::DisplayRole});
}

bool TAccountsModel::ToggleRow(int row)
{
    TKeePass2VmrEntry* account = AccountAt(row);
    if (!account)
        return false;
    account->ToogleSelected();
    AccountChanged(row);
    return true;
}

void TAccountsModel::AccountChanged(int row)
{
    if (row >= 0 && row < FRows)
        emit dataChanged(index(row, 0), index(row, 0), {Qt::DisplayRole});
}
