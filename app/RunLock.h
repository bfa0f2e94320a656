#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
class TMainWin4Csv;

// Keeps the main window still while an import run lets events through: its
// panels and buttons are disabled, its keyboard shortcuts (Esc for Close) are
// off and closing it is refused. Everything is put back as it was when the
// lock goes, on every path out of the run.
class TRunLock : public QObject
{
public:
    explicit TRunLock(TMainWin4Csv& main);
    ~TRunLock() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TSaved
    {
        QPointer<QObject> object;
        bool enabled;
    };

    TMainWin4Csv& FMain;
    QList<TSaved> FSaved;
    QPointer<QWidget> FFocus;
};
