#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The modal chooser of the target safebox, created once and reused.
class TSafeBoxList : public QDialog
{
    Q_OBJECT

public:
    explicit TSafeBoxList(QWidget* parent = nullptr);

    QListWidget* lbSafeBoxes = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void FormCreate();
};
