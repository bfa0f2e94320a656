#pragma once

#include "core/Wakeup.h"
#include "csv/FailedRows.h"
#include "model/KeeTypes.h"
#include "server/RateLimit.h"
#include "server/SafeboxListing.h"
#include "server/TransferOptions.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TVmr;

// The login values of the main window, read again before every login of a run.
struct TImportLogin
{
    QString Url;
    QString Domain;
    QString UserName;
    QString Password;
    QString AccessKey;
};

// What the import run needs of the windows around it (or of the terminal). The
// run calls these on the thread that called TImportRun::Run, in the order that
// the run's steps give, never from its worker threads; every text it passes is
// final (messages and questions are already filled in).
class IImportView
{
public:
    virtual ~IImportView() = default;

    virtual TImportLogin Login() const = 0;
    // Busy pointer on; off restores the window's own pointer. Called with false
    // more than once in a row.
    virtual void SetBusy(bool busy) = 0;
    // An error box with an OK button: "Connection error: ..." or "Cannot find "..." safebox?".
    virtual void ShowError(const QString& message) = 0;
    // The first login failed because TLS is not available.
    virtual void ShowSslLibraryNotice() = 0;
    // "Import accounts to "..." safebox?" with Yes and No; true for Yes.
    virtual bool ConfirmImport(const QString& question) = 0;
    // Shows (modeless, on top) or hides the progress window.
    virtual void ShowProgress(bool visible) = 0;
    // The progress window's account line (empty to clear it) and both counters,
    // repainted at once. Clearing the Aborted flag is the run's business.
    virtual void UpdateProgress(const QString& accountLine, int ok, int errors) = 0;
    // The progress window's Aborted flag, raised by its Abort button.
    virtual bool Aborted() const = 0;
    virtual void SetAborted(bool aborted) = 0;
    // "Dow you want to abort the import?" with Yes, No and Cancel; true only for Yes.
    virtual bool ConfirmAbort(const QString& question) = 0;
    // The account at this list position was created and its record unticked:
    // show the unticked mark in its grid row and repaint the grid.
    virtual void AccountUnticked(int index) = 0;
    // Lets the event loop handle one pending event (or its idle step).
    virtual void ProcessOneEvent() = 0;
    // While the network work runs on other threads: lets the windows' events
    // through until the wakeup is notified or about a tenth of a second
    // passes, so that the windows stay painted and Abort is seen soon.
    virtual void Wait(TWakeup& wakeup) = 0;
    // One failure line of the report (see TReportText::ReportError).
    virtual void ReportError(const QString& name, const QString& text) = 0;
    // The account of that failure line, with where its record is in the source
    // file, so that the failed records can be saved for another import. For a
    // file that did not upload, Text is the file's name, ": " and the line's text.
    virtual void AccountFailed(const TFailedAccount& account) = 0;
    // The safebox the run goes to, once it is found (before the confirmation).
    virtual void TargetChosen(const TSafeboxEntry& entry) { static_cast<void>(entry); }
    // The report's header (and the broken-by-user line), then the report shown
    // modally; returns when it is closed. Called once per confirmed run.
    virtual void FinishReport(int ok, int errors, bool aborted) = 0;
    // The run stopped by itself, for this reason: the report's closing line
    // (see TReportText::ReportStop). Called just before FinishReport.
    virtual void ReportStop(const QString& reason) = 0;
    // The server asked to slow down: this text ("Server asks to slow down:
    // waiting N s") shown where the user sees the run's progress.
    virtual void ShowSlowDown(const QString& text) = 0;
    // The main window repainted at the very end of every run.
    virtual void Repaint() = 0;
};

// How a run ended.
enum class TImportOutcome
{
    LoginFailed,   // the first login failed; an error (or the TLS notice) was shown
    NotFound,      // no safebox matched; an error was shown
    ListingFailed, // a level of the safebox list could not be read; an error was shown
    Ambiguous,     // (strict matching) the name did not single out one safebox; an error was shown
    Declined,      // the confirmation was answered No
    Cancelled,     // Abort during the first login or the listing; nothing was shown
    Finished,      // the loop ran to its end and the report was shown
    AbortedByUser, // the loop was left after Abort and Yes; the report was shown
    Stopped,       // the run stopped by itself (a refused access key, an unreachable server); the report was shown
};

struct TImportResult
{
    TImportOutcome Outcome = TImportOutcome::LoginFailed;
    int Ok = 0;     // accounts created
    int Errors = 0; // failed account creations plus failed file uploads
};

// How many accounts may be on their way now: halved (at least 1) whenever the
// server asks to slow down, and one more after every kRaiseAfter accounts done
// without that, up to the number chosen.
class TSessionGovernor
{
public:
    static constexpr int kRaiseAfter = 50;

    explicit TSessionGovernor(int sessions) : FChosen(sessions), FCurrent(sessions) {}
    int Current() const { return FCurrent; }
    void Limited()
    {
        FCurrent = std::max(1, FCurrent / 2);
        FCalm = 0;
    }
    void AccountDone()
    {
        if (++FCalm < kRaiseAfter)
            return;
        FCalm = 0;
        FCurrent = std::min(FChosen, FCurrent + 1);
    }

private:
    int FChosen;
    int FCurrent;
    int FCalm = 0;
};

// The import run without a window: one session to find the safebox, the
// question, then one fresh session for every account of the list, ticked or not.
// A created account is unticked; a failure becomes a report line (and a failed
// account for the view) and the run goes on; a file that does not upload fails
// its account's row as well. A ticked account whose own login fails is such a failure (with the
// text of that login's error), and nothing is sent on that session.
//
// The network work runs on worker threads while the calling thread waits in
// the view (IImportView::Wait), so the windows stay alive. Up to Sessions()
// accounts are on their way at once, each on its own session doing exactly
// what one account does alone; their results are taken in list order on the
// calling thread, which alone touches the accounts' ticks, the view and the
// counters. With one session the requests go out in the order of a plain loop.
//
// Abort (after Yes) and a stop start no new account and cut logins and
// listings in progress; a creating request already sent is always awaited and
// its result counted. The run stops by itself when the server refuses the
// access key, or when kUnreachableInARow accounts in a row could not reach
// the server.
//
// Every path out of Run, an exception included, clears the counters, hides the
// progress window, turns the busy pointer off, waits for the worker threads,
// releases the sessions and repaints the main window; an exception then
// travels on to the caller.
//
// The caller keeps the account list alive and unchanged while Run works: the
// events that Run lets through must not reload or clear it.
class TImportRun
{
public:
    explicit TImportRun(IImportView& view);
    ~TImportRun();
    TImportRun(const TImportRun&) = delete;
    TImportRun& operator=(const TImportRun&) = delete;

    // Applied to every session the run makes; without it sessions take DefaultTransferOptions().
    void SetTransferOptions(const TTransferOptions& options) { FOptions = options; }
    // How many accounts may be on their way at once; bounded to kMinSessions..kMaxSessions. One by default.
    void SetSessions(int sessions);
    int Sessions() const { return FSessions; }
    // Where the waits for a server that says "slow down" take their time (tests give a fake one).
    void SetWaitClock(IWaitClock& clock) { FRateLimit.SetClock(clock); }

    static constexpr int kMinSessions = 1;
    static constexpr int kMaxSessions = 16;
    static constexpr int kDefaultSessions = 4;
    static constexpr int kUnreachableInARow = 3;

    // Strict matching: a name that more than one entry matches in the deciding
    // pass, or that only the containing pass matches, is refused with the
    // candidates instead of guessed.
    void SetStrictMatching(bool strict) { FStrict = strict; }

    // safeboxName is the Target SafeBox text; it names the report's header as
    // well. With a safeboxId the run goes to the listed safebox of that id,
    // whatever its label.
    TImportResult Run(const QString& safeboxName, TAccountList& accounts, std::optional<int> safeboxId = std::nullopt);

    static QString ConnectionErrorText(const QString& errorMsg);
    static QString ListingErrorText(const QString& errorMsg);
    static QString NotFoundText(const QString& safeboxName);
    static QString AmbiguousText(const QString& safeboxName, const TSafeboxList& list,
                                 const std::vector<int>& candidates, bool containingOnly);
    static QString ConfirmText(const QString& entryText);
    static QString AbortQuestion();
    static QString KeyRefusedReason();
    static QString UnreachableReason();
    // The progress window's account line: how many ticked accounts are done, and the latest one.
    static QString ProgressLine(int done, int ticked, const QString& title);
    static QString SlowDownText(long long seconds);

private:
    struct TJob;

    std::unique_ptr<TVmr> MakeSession(const TImportLogin& login);
    TImportResult Steps(const QString& safeboxName, std::optional<int> safeboxId, TAccountList& accounts,
                        std::unique_ptr<TVmr>& session, TSafeboxList& list);
    // Finds the target in the listing (Listed: whether it was read whole); on
    // failure shows why and gives the outcome.
    std::optional<TImportOutcome> FindTarget(bool listed, TVmr& session, const QString& safeboxName,
                                             std::optional<int> safeboxId, TSafeboxList& list, int& index);
    // Runs work on a worker thread and waits for it in the view; Abort cuts it.
    // False when it was cut.
    bool OffThread(const std::function<void()>& work);
    // The loop over the accounts; the reason when the run stopped by itself.
    std::optional<QString> ImportAll(int boxId, TAccountList& accounts, bool& aborted);
    // Queues the account for the workers; the login values are read now.
    void Start(int index, int boxId, TAccountList& accounts);
    // A worker thread: takes queued accounts in list order while fewer than
    // FAllowed are in progress.
    void WorkerLoop();
    void RunJob(TJob& job);
    // A result that may end the run once it is taken: until then no account starts.
    static bool MayStopTheRun(const TJob& job);
    // On the job's own thread: what one account costs.
    static void Work(TJob& job, int boxId, const std::atomic<bool>& cancel);
    // Takes a finished job's result; the reason when the run must stop.
    std::optional<QString> Commit(TJob& job, TAccountList& accounts);
    // Ends the workers; with the list, unticks what they created after the last result was taken.
    void JoinAll(TAccountList* accounts);
    // After Abort: the question; on Yes nothing new starts and logins in progress are cut.
    void AskAboutAbort(bool& aborted, bool stopping);
    void UpdateProgress(const std::optional<QString>& text);
    // fileName is empty for the account's own failure.
    void ReportFailure(const TKeePass2VmrEntry& account, const QString& msg, const QString& subj,
                       const QString& fileName = QString());
    void CleanUp(std::unique_ptr<TVmr>& session, TSafeboxList& list, TAccountList& accounts);

    IImportView& FView;
    std::optional<TTransferOptions> FOptions;
    int FSessions = 1;
    bool FStrict = false;
    int FOk = 0;
    int FErrors = 0;
    int FTicked = 0;
    int FDone = 0;
    int FUnreachableRun = 0;
    // Raised by Abort (after Yes) and by a stop: cuts logins and listings, starts nothing new.
    std::atomic<bool> FCancel{false};
    TWakeup FWakeup;
    TRateLimit FRateLimit;
    // Raised by every wait that the server asks for, with its length.
    std::atomic<int> FLimitEvents{0};
    std::atomic<long long> FLastWait{0};
    std::vector<std::unique_ptr<TJob>> FJobs; // queued or in progress, in list order
    // When the run's thread last took results, in steady-clock nanoseconds. A
    // finished account wakes it only once kRoundInterval has passed since
    // then, or when nothing else is under way: a fast server then costs one
    // wake-up per round, not one per account, and the view's own bounded wait
    // covers the rest. Enough accounts wait queued that no worker runs dry
    // meanwhile.
    std::atomic<std::int64_t> FLastRound{0};
    static constexpr std::chrono::milliseconds kRoundInterval{4};
    static constexpr int kQueuedAhead = 32;

    // The workers and their queue. A worker goes straight on to the next queued
    // account, so one session at a time costs no hand-over between threads.
    std::mutex FQueueMutex;
    std::condition_variable FQueueCond;
    std::deque<TJob*> FQueue;
    int FRunning = 0;
    int FAllowed = 1;
    // Set by a result that may stop the run, until the run's thread has taken it.
    bool FHold = false;
    bool FClosing = false;
    std::vector<std::thread> FWorkers;
};

// How a name (or an id) picks a safebox out of a list.
enum class TSafeboxMatch
{
    Found,
    NotFound,
    Ambiguous,      // strict: more than one entry in the deciding pass
    ContainingOnly, // strict: no pass but the containing one matched
};

struct TSafeboxLookup
{
    TSafeboxMatch Match = TSafeboxMatch::NotFound;
    int Index = -1;              // Found: the entry
    std::vector<int> Candidates; // Ambiguous, ContainingOnly: the entries that matched
};

// With an id: the first entry of that id. Without: the three passes below
// (FindSafeboxEntry); strict refuses what they would guess.
TSafeboxLookup MatchSafebox(const TSafeboxList& list, const QString& name, std::optional<int> id, bool strict);

// The safebox that an import goes to: fills List from the session
// (GetSafeboxList) and matches Name in three passes: the first entry equal to
// Name without regard to case; else the last entry equal to "/" and Name (case
// kept); else the last entry containing Name without regard to case. An empty
// Name matches nothing and asks the server nothing. On true, Index is the
// entry's position. (Whether the listing was complete is not looked at.)
bool FindSafebox(TVmr& session, const QString& name, TSafeboxList& list, int& index);

// The three passes alone: the matching entry's position, or -1.
int FindSafeboxEntry(const TSafeboxList& list, const QString& name);
