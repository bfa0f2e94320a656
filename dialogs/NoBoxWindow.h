#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// Shown instead of the safebox chooser when the server offers no safebox; it can
// only be dismissed.
class TNoBoxWin : public QDialog
{
    Q_OBJECT

public:
    explicit TNoBoxWin(QWidget* parent = nullptr);

    QListWidget* lbSafeBoxes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
