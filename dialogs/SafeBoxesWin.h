#pragma once

#include "server/SafeboxListing.h"

#include <QDialog>

#include <optional>

class QListWidget;
class QPushButton;

// The modal chooser of the target safebox, created once and reused. It carries
// each safebox's id along with its text, but only the text is read back.
class TSafeBoxList : public QDialog
{
    Q_OBJECT

public:
    explicit TSafeBoxList(QWidget* parent = nullptr);

    // Replaces the list wholesale, in the order given, and selects the first entry.
    void SetEntries(const TSafeboxList& entries);
    // The text of the selected entry (empty texts included), or nothing when none is selected.
    std::optional<QString> SelectedText() const;

    void lbSafeBoxesDblClick();

    QListWidget* lbSafeBoxes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
