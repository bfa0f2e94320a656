#pragma once

#include "server/SafeboxListing.h"

#include <QDialog>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

// The modal chooser of the target safebox, created once and reused. Each entry
// carries its safebox's id, which goes back with its text: labels can repeat.
// When some containers could not be listed, a notice under the list says so.
class TSafeBoxList : public QDialog
{
    Q_OBJECT

public:
    explicit TSafeBoxList(QWidget* parent = nullptr);

    // Replaces the list wholesale, in the order given, and selects the first
    // entry. A listing error, when not empty, is shown as the notice.
    void SetEntries(const TSafeboxList& entries, const QString& listingError = QString());
    // The selected entry (empty texts included), or nothing when none is selected.
    std::optional<TSafeboxEntry> SelectedEntry() const;
    static QString PartialListText(const QString& listingError);

    void lbSafeBoxesDblClick();

    QListWidget* lbSafeBoxes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* labNotice = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
