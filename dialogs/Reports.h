#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

// The report of an import run, shown modally at its end.
class TReportWin : public QDialog
{
    Q_OBJECT

public:
    explicit TReportWin(QWidget* parent = nullptr);

    QPushButton* btnOK = nullptr;
    QTextEdit* memReport = nullptr;

private:
    void FormCreate();
};
