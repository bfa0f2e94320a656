#pragma once

#include "core/ImportRun.h"
#include "core/ReportText.h"

#include <QString>

#include <vector>

// The import run's windows played on a terminal: messages on standard error,
// questions answered by a line of standard input (or by --yes), the report's
// text on standard output. Ctrl+C stands for the Abort button: the run asks
// after the current account whether to stop.
class TTerminalImportView : public IImportView
{
public:
    TTerminalImportView(const TImportLogin& login, const QString& safeboxName, bool assumeYes);
    ~TTerminalImportView() override;

    // The accounts the run did not create, in list order.
    const std::vector<TFailedAccount>& Failed() const { return FFailed; }

    TTerminalImportView(const TTerminalImportView&) = delete;
    TTerminalImportView& operator=(const TTerminalImportView&) = delete;

    TImportLogin Login() const override { return FLogin; }
    void SetBusy(bool) override {}
    void ShowError(const QString& message) override;
    void ShowSslLibraryNotice() override;
    bool ConfirmImport(const QString& question) override;
    // The report names the safebox by the label the server gave it.
    void TargetChosen(const TSafeboxEntry& entry) override { FSafeboxName = entry.Text; }
    void ShowProgress(bool visible) override;
    void UpdateProgress(const QString& accountLine, int ok, int errors) override;
    bool Aborted() const override;
    void SetAborted(bool aborted) override;
    bool ConfirmAbort(const QString& question) override;
    void AccountUnticked(int) override {}
    void ProcessOneEvent() override {}
    void Wait(TWakeup& wakeup) override;
    void ReportError(const QString& name, const QString& text) override { FReport.ReportError(name, text); }
    void AccountFailed(const TFailedAccount& account) override { FFailed.push_back(account); }
    void FinishReport(int ok, int errors, bool aborted) override;
    void ReportStop(const QString& reason) override { FReport.ReportStop(reason); }
    void ShowSlowDown(const QString& text) override;
    void Repaint() override {}

private:
    bool Ask(const QString& question);

    TImportLogin FLogin;
    QString FSafeboxName;
    bool FAssumeYes;
    bool FShowProgress;
    TReportText FReport;
    std::vector<TFailedAccount> FFailed;
};
