/*
 * Plays the import run's view on a terminal: errors, slow-downs and the progress line go to
 * standard error. Yes/no questions read one line of standard input unless --yes was given. The
 * final report goes to standard output. Ctrl+C only sets gInterrupted, which the run polls through
 * Aborted, and SetAborted(false) re-arms the one-shot handler after the user declines to stop. The
 * progress line is redrawn in place only when standard error is a terminal.
 */
#include "cli/TerminalImportView.h"

#include "cli/CliOutput.h"
#include "core/ImportRun.h"

#include <QByteArray>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Shared by the signal handler and the run's thread. A volatile sig_atomic_t is the type a handler
// may write; zero means no interrupt is pending.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int)
{
    gInterrupted = 1;
}

// Ctrl+C raises the flag once; a second one, before the flag is dealt with,
// ends the program as usual.
void CatchNextInterrupt()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    // SA_RESETHAND restores the default action after one delivery, so a second Ctrl+C before
    // re-arming terminates the process.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace

TTerminalImportView::TTerminalImportView(const TImportLogin& login, const QString& safeboxName, bool assumeYes)
    : FLogin(login), FSafeboxName(safeboxName), FAssumeYes(assumeYes), FShowProgress(isatty(STDERR_FILENO) == 1)
{
    // The flag is file-wide, so a value left by an earlier view is cleared before the handler is
    // installed.
    gInterrupted = 0;
    CatchNextInterrupt();
}

TTerminalImportView::~TTerminalImportView()
{
    // Puts the default SIGINT action back, so Ctrl+C after the view is gone ends the program.
    std::signal(SIGINT, SIG_DFL);
}

void TTerminalImportView::ShowError(const QString& message)
{
    PrintLine(stderr, message);
}

void TTerminalImportView::ShowSslLibraryNotice()
{
    PrintLine(stderr, TImportRun::ConnectionErrorText(QStringLiteral("TLS is not available")));
}

bool TTerminalImportView::Ask(const QString& question)
{
    if (FAssumeYes)
        return true;
    std::fputs((VisibleText(question, true) + QStringLiteral(" [y/N] ")).toUtf8().constData(), stderr);
    std::fflush(stderr);
    // Reads up to a newline or end of input. At end of input with nothing read, the answer is
    // empty and counts as No.
    std::string line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line += char(c);
    // A terminal echoed the answer and its line end; anything else did not.
    if (isatty(STDIN_FILENO) != 1)
        std::fputs("\n", stderr);
    // Only "y" or "yes" consent, in any case and with blanks around them; for example " YES "
    // becomes "yes".
    const QString answer = QString::fromUtf8(line).trimmed().toLower();
    return answer == QStringLiteral("y") || answer == QStringLiteral("yes");
}

bool TTerminalImportView::ConfirmImport(const QString& question)
{
    return Ask(question);
}

void TTerminalImportView::ShowProgress(bool visible)
{
    // Hiding erases the in-place line. Showing draws nothing until the first UpdateProgress.
    if (!visible && FShowProgress)
        std::fputs("\r\033[K", stderr);
}

void TTerminalImportView::UpdateProgress(const QString& accountLine, int ok, int errors)
{
    if (!FShowProgress)
        return;
    // The carriage return and erase-to-end make each update overwrite the previous line instead of
    // scrolling.
    const QString line =
        QStringLiteral("\r\033[KOK: %1  Errors: %2  %3").arg(ok).arg(errors).arg(VisibleText(accountLine, false));
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void TTerminalImportView::Wait(TWakeup& wakeup)
{
    // Ctrl+C only raises a flag, so the run looks at it after each short wait.
    wakeup.WaitFor(std::chrono::milliseconds(100));
}

void TTerminalImportView::ShowSlowDown(const QString& text)
{
    // A line of its own, on a terminal or not: it explains a pause.
    if (FShowProgress)
        std::fputs("\r\033[K", stderr);
    PrintLine(stderr, text);
}

bool TTerminalImportView::Aborted() const
{
    return gInterrupted != 0;
}

void TTerminalImportView::SetAborted(bool aborted)
{
    gInterrupted = aborted ? 1 : 0;
    // Re-arming is needed because the handler reset itself after the first Ctrl+C.
    if (!aborted)
        CatchNextInterrupt();
}

bool TTerminalImportView::ConfirmAbort(const QString& question)
{
    // Ends the in-place progress line so the question starts on a fresh line.
    if (FShowProgress)
        std::fputs("\n", stderr);
    return Ask(question);
}

void TTerminalImportView::FinishReport(int ok, int errors, bool aborted)
{
    // FSafeboxName may already hold the server's label, set by TargetChosen.
    FReport.FinishReport(FSafeboxName, ok, errors, aborted);
    const QByteArray text = VisibleText(FReport.PlainText(), true).toUtf8();
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}
