#pragma once

#include "core/ImportRun.h"
#include "core/ReportText.h"
#include "tests/core/Mentions.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <vector>

// The windows of an import run, played by a test: answers are set beforehand,
// everything the run shows is written down in order, and the report is built
// with the same text builder that the report window uses.
class TFakeImportView : public IImportView
{
public:
    // What Login() gives; LoginByCall replaces it for one call (0 is the run's
    // first login, 1 + i the login for account i).
    TImportLogin login;
    std::map<int, TImportLogin> loginByCall;
    QString safeboxName;
    bool confirmAnswer = true;
    std::function<void()> onConfirm;
    // Abort is "clicked" at the first event let through while the account line
    // names one of these titles; the answers are used in turn (Yes when they run out).
    std::set<QString> abortDuring;
    std::vector<bool> abortAnswers;
    std::function<void()> onEvent;
    std::function<void()> onAbortQuestion;
    // Called at every wait for the worker threads (while the windows would handle events).
    std::function<void()> onWait;

    // What the run did, in order.
    QStringList events;
    // Every text the run handed over: messages, questions, progress, report.
    QStringList texts;
    std::vector<int> unticked;
    mutable int loginCalls = 0;
    int waits = 0;
    int finishCalls = 0;
    bool progressVisible = false;
    bool busy = false;
    TReportText report;
    std::vector<TFailedAccount> failedAccounts;

    TImportLogin Login() const override
    {
        const auto found = loginByCall.find(loginCalls++);
        return found == loginByCall.end() ? login : found->second;
    }
    void SetBusy(bool on) override
    {
        busy = on;
        events << (on ? QStringLiteral("busy on") : QStringLiteral("busy off"));
    }
    void ShowError(const QString& message) override { Record(QStringLiteral("error: "), message); }
    void ShowSslLibraryNotice() override { events << QStringLiteral("tls notice"); }
    bool ConfirmImport(const QString& question) override
    {
        Record(QStringLiteral("confirm: "), question);
        if (onConfirm)
            onConfirm();
        return confirmAnswer;
    }
    void ShowProgress(bool visible) override
    {
        progressVisible = visible;
        events << (visible ? QStringLiteral("progress shown") : QStringLiteral("progress hidden"));
    }
    void UpdateProgress(const QString& accountLine, int ok, int errors) override
    {
        FAccountLine = accountLine;
        texts << accountLine;
        events << QStringLiteral("progress '%1' %2 %3").arg(accountLine).arg(ok).arg(errors);
    }
    bool Aborted() const override { return FAborted; }
    void SetAborted(bool aborted) override { FAborted = aborted; }
    bool ConfirmAbort(const QString& question) override
    {
        Record(QStringLiteral("abort? "), question);
        if (onAbortQuestion)
            onAbortQuestion();
        if (FAbortAnswer >= abortAnswers.size())
            return true;
        return abortAnswers[FAbortAnswer++];
    }
    void AccountUnticked(int index) override
    {
        unticked.push_back(index);
        events << QStringLiteral("unticked %1").arg(index);
    }
    void ProcessOneEvent() override
    {
        events << QStringLiteral("event");
        // The line is "<done> of <ticked>: <title>".
        const QString title = FAccountLine.section(QStringLiteral(": "), 1);
        if (abortDuring.count(title) != 0) {
            abortDuring.erase(title);
            FAborted = true;
        }
        if (onEvent)
            onEvent();
    }
    void Wait(TWakeup& wakeup) override
    {
        ++waits;
        if (onWait)
            onWait();
        wakeup.WaitFor(std::chrono::milliseconds(20));
    }
    void ReportStop(const QString& reason) override
    {
        Record(QStringLiteral("stop: "), reason);
        report.ReportStop(reason);
    }
    void ShowSlowDown(const QString& text) override { Record(QStringLiteral("slow: "), text); }
    void ReportError(const QString& name, const QString& text) override
    {
        Record(QStringLiteral("failure: "), name + QLatin1Char(' ') + text);
        report.ReportError(name, text);
    }
    void AccountFailed(const TFailedAccount& account) override { failedAccounts.push_back(account); }
    void FinishReport(int ok, int errors, bool aborted) override
    {
        ++finishCalls;
        events << QStringLiteral("report %1 %2 %3").arg(ok).arg(errors).arg(aborted);
        report.FinishReport(safeboxName, ok, errors, aborted);
        texts << report.PlainText();
    }
    void Repaint() override { events << QStringLiteral("repaint"); }

    // Whether any text the run handed over holds one of these.
    bool Mentions(const QStringList& secrets) const { return MentionsAny(texts, secrets); }
    // The events that start with this prefix.
    QStringList EventsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const auto& event : events) {
            if (event.startsWith(prefix))
                found << event;
        }
        return found;
    }

private:
    void Record(const QString& kind, const QString& text)
    {
        texts << text;
        events << kind + text;
    }

    QString FAccountLine;
    bool FAborted = false;
    std::size_t FAbortAnswer = 0;
};
