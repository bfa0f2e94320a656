#pragma once

#include "core/ReportText.h"
#include "csv/FailedRows.h"

#include <QDialog>

class QPushButton;
class QTextEdit;

// The report of an import run: written line by line while the run goes on,
// given its header at the end, then shown modally. Enter or Esc anywhere
// closes it, and so does any key but Tab and the arrows while O&K has the focus.
// Ctrl+S anywhere, like the Save failed rows button, saves the records of the
// failed accounts as a CSV file that imports again.
class TReportWin : public QDialog
{
    Q_OBJECT

public:
    explicit TReportWin(QWidget* parent = nullptr);

    // Empties the report; the next text goes in at the start in plain style.
    void ClearReport();
    // One failure line: the name, a colon and a tab filler, then the text in italic.
    void ReportError(const QString& name, const QString& text);
    // The header in front of the failure lines (and the broken-by-user line
    // behind them after an abort). Showing the window is the caller's.
    void FinishReport(const QString& safeboxName, int ok, int errors, bool aborted);
    void ReportStop(const QString& reason);

    // The file and the parameters that the run's accounts were loaded with;
    // ClearReport forgets them and the failed accounts.
    void SetSource(const QString& sourceFile, const TCsvParamRec& params);
    // One failed account of the run, in list order.
    void AddFailedAccount(const TFailedAccount& account);
    // Asks for a file name (proposing "<source>-failed.csv" beside the source)
    // and writes the failed rows there; nothing when no account failed.
    void SaveFailedRows();

    void FormKeyDown(int key);
    void btnOKKeyDown(int key);

    QPushButton* btnOK = nullptr;
    QPushButton* btnSaveFailed = nullptr;
    QTextEdit* memReport = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    // Brings memReport up to date with FReport; text added at the end is
    // appended, any other change redraws the whole report.
    void Render();

    TReportText FReport;
    QString FShown;
    QString FSourceFile;
    TCsvParamRec FParams;
    std::vector<TFailedAccount> FFailed;
};
