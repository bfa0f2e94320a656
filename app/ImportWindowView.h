#pragma once

#include "app/BusyPointer.h"
#include "core/ImportRun.h"

class TMainWin4Csv;

// The import run's view on the main window and its progress and report
// windows: questions go through the message seam, the progress window floats
// on top, the report window is shown modally at the end.
class TImportWindowView : public IImportView
{
public:
    explicit TImportWindowView(TMainWin4Csv& main);

    TImportLogin Login() const override;
    void SetBusy(bool busy) override;
    void ShowError(const QString& message) override;
    void ShowSslLibraryNotice() override;
    bool ConfirmImport(const QString& question) override;
    void ShowProgress(bool visible) override;
    void UpdateProgress(const QString& accountLine, int ok, int errors) override;
    bool Aborted() const override;
    void SetAborted(bool aborted) override;
    bool ConfirmAbort(const QString& question) override;
    void AccountUnticked(int index) override;
    void ProcessOneEvent() override;
    void Wait(TWakeup& wakeup) override;
    void ReportError(const QString& name, const QString& text) override;
    void AccountFailed(const TFailedAccount& account) override;
    void FinishReport(int ok, int errors, bool aborted) override;
    void ReportStop(const QString& reason) override;
    void ShowSlowDown(const QString& text) override;
    void Repaint() override;

private:
    TMainWin4Csv& FMain;
    TBusyPointer FPointer{false};
};
