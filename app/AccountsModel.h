#pragma once

#include "model/KeeTypes.h"

#include <QAbstractTableModel>
#include <QString>

// The tick marks of the preview grid; a cell counts as ticked exactly when it
// shows kTickedMark.
inline const QString kTickedMark = QStringLiteral(" [X]");
inline const QString kUntickedMark = QStringLiteral(" [  ]");
inline const QString kGridHint = QStringLiteral("Press Space for selecting/unselecting item");

// The preview grid over the main window's account list: one row per account
// (at least one, empty, row), the tick column first, then name, description,
// note, tags, server address and login user. The header's tick cell is a state
// of its own, not kept in step with the rows. The list may only change between
// Refresh calls; the model reads its length at each Refresh.
class TAccountsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kColumnCount = 7;

    explicit TAccountsModel(const TAccountList& accounts, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rereads the list; the header's tick cell shows the ticked mark afterwards.
    void Refresh();
    bool HeaderTicked() const { return FHeaderTicked; }
    // Flips the header's tick and gives every account the new tick.
    void ToggleAll();
    // Flips the tick of the account shown in a row; a row without an account is
    // left alone. Returns whether anything changed.
    bool ToggleRow(int row);
    // Repaints a row whose account's tick was changed elsewhere.
    void AccountChanged(int row);

private:
    TKeePass2VmrEntry* AccountAt(int row) const;

    const TAccountList& FAccounts;
    int FRows = 0;
    bool FHeaderTicked = false;
};
