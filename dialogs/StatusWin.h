#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The progress window of an import run: floats above the others, shows the
// account being sent and the running counts, and raises Aborted on request.
// The run writes the three texts and reads and clears the flag.
class TExportingStatus : public QWidget
{
    Q_OBJECT

public:
    explicit TExportingStatus(QWidget* parent = nullptr);

    void btnAbortClick();

    QLabel* stAccount = nullptr;
    QPushButton* btnAbort = nullptr;
    QLabel* stOK = nullptr;
    QLabel* stError = nullptr;
    QLabel* labOK = nullptr;
    QLabel* labError = nullptr;

    bool Aborted = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
};
