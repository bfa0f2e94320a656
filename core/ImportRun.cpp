/*
 * Drives one import: login, safebox listing and choice, confirmation, then every account through a
 * pool of worker threads, each account on a fresh session. The run's thread makes TJob records in
 * list order and queues them under FQueueMutex. WorkerLoop threads take one while FRunning is
 * below FAllowed and no hold is set, fill in its results and set Done. The run's thread commits
 * finished jobs only from the front of FJobs, so reports keep list order. A refused key, repeated
 * unreachable accounts or a confirmed abort ends the run, and CleanUp joins the workers whether
 * Steps returns or throws.
 */
#include "core/ImportRun.h"

#include "server/ServerMessages.h"
#include "server/Vaultmere.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

// One account on its way: filled on the GUI thread, worked on by its own
// thread, read back on the GUI thread once Done is set.
struct TImportRun::TJob
{
    // Position in the accounts list; Commit and JoinAll find the account again by it.
    int Index = 0;
    bool Ticked = false;
    int Files = 0;
    // Owned by the job and released by RunJob when the work ends.
    std::unique_ptr<TVmr> Session;
    const TKeePass2VmrEntry* Account = nullptr;

    // The results.
    bool Cut = false; // the account was not started, or its login was cut
    bool Connected = false;
    bool Created = false;
    bool Unreachable = false;
    bool KeyRefused = false;
    QString Msg; // the account's failure (ErrorMsg, ErrorSubj)
    QString Subj;
    std::vector<std::optional<std::pair<QString, QString>>> FileFailures; // one per file
    // Any exception thrown by Work, rethrown by Commit on the run's thread.
    std::exception_ptr Error;

    int BoxId = 0;
    // Set last by the worker; once it is true the run's thread may read every other field.
    std::atomic<bool> Done{false};
};

namespace {

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A refused access key is recognised only by this prefix of the error message.
bool MeansKeyRefused(const TVmr& session)
{
    return session.ErrorMsg().startsWith(QStringLiteral("m:AccessCodeValidator"));
}

} // namespace

bool TImportRun::MayStopTheRun(const TJob& job)
{
    // Either outcome can end the whole run, so a worker that meets one sets FHold to keep further
    // jobs from starting until the run has committed it.
    return job.KeyRefused || job.Unreachable;
}

TImportRun::TImportRun(IImportView& view) : FView(view)
{
    // Called on a worker thread: only atomics, and a wake-up for the run.
    FRateLimit.SetObserver([this](std::chrono::seconds wait) {
        // Runs on worker threads. The run's thread notices a new limit by comparing FLimitEvents
        // with its own copy, and shows FLastWait.
        FLastWait = wait.count();
        ++FLimitEvents;
        FWakeup.Notify();
    });
}

TImportRun::~TImportRun()
{
    // Cancelling first cuts logins in progress so the joins do not wait on them. The null list
    // means nothing is unticked.
    FCancel = true;
    JoinAll(nullptr);
}

void TImportRun::SetSessions(int sessions)
{
    // A request below kMinSessions is raised to it, and one above kMaxSessions is lowered to it.
    FSessions = std::clamp(sessions, kMinSessions, kMaxSessions);
}

QString TImportRun::ConnectionErrorText(const QString& errorMsg)
{
    return QStringLiteral("Connection error: %1").arg(errorMsg);
}

QString TImportRun::ListingErrorText(const QString& errorMsg)
{
    return QStringLiteral("Cannot list the safeboxes: %1").arg(errorMsg);
}

QString TImportRun::AmbiguousText(const QString& safeboxName, const TSafeboxList& list,
                                  const std::vector<int>& candidates, bool containingOnly)
{
    QString text = containingOnly
                       ? QStringLiteral("No safebox is named \"%1\"; these contain it (give the id of the one you "
                                        "mean):")
                             .arg(safeboxName)
                       : QStringLiteral("More than one safebox is named \"%1\" (give the id of the one you mean):")
                             .arg(safeboxName);
    for (const int index : candidates) {
        const TSafeboxEntry& entry = list[std::size_t(index)];
        text += QStringLiteral("\n  %1\t%2").arg(entry.Id).arg(entry.Text);
    }
    return text;
}

QString TImportRun::NotFoundText(const QString& safeboxName)
{
    return QStringLiteral("Cannot find \"%1\" safebox?").arg(safeboxName);
}

QString TImportRun::ConfirmText(const QString& entryText)
{
    return QStringLiteral("Import accounts to \"%1\" safebox?").arg(entryText);
}

QString TImportRun::AbortQuestion()
{
    return QStringLiteral("Dow you want to abort the import?");
}

QString TImportRun::KeyRefusedReason()
{
    return QStringLiteral("the server refused the access key");
}

QString TImportRun::UnreachableReason()
{
    return QStringLiteral("%1 accounts in a row ended in a connection failure or time-out").arg(kUnreachableInARow);
}

QString TImportRun::SlowDownText(long long seconds)
{
    return QStringLiteral("Server asks to slow down: waiting %1 s").arg(seconds);
}

QString TImportRun::ProgressLine(int done, int ticked, const QString& title)
{
    return QStringLiteral("%1 of %2: %3").arg(done).arg(ticked).arg(title);
}

std::unique_ptr<TVmr> TImportRun::MakeSession(const TImportLogin& login)
{
    auto session = std::make_unique<TVmr>(login.Url, login.Domain, login.UserName, login.Password);
    if (FOptions)
        session->SetTransferOptions(*FOptions);
    // Every session shares the run's cancel flag and rate limiter, so one cancel or one slow-down
    // request reaches all of them.
    session->SetCancelFlag(&FCancel);
    session->SetRateLimit(&FRateLimit);
    return session;
}

void TImportRun::UpdateProgress(const std::optional<QString>& text)
{
    // A null text is a reset: the line is emptied and the abort flag cleared, as at the start of
    // each phase.
    if (!text)
        FView.SetAborted(false);
    FView.UpdateProgress(text.value_or(QString()), FOk, FErrors);
}

void TImportRun::ReportFailure(const TKeePass2VmrEntry& account, const QString& msg, const QString& subj,
                               const QString& fileName)
{
    ++FErrors;
    const QString text = ServerErrorText(msg, subj, QString(), -1);
    // A file name, when given, replaces the account title in the report and prefixes the
    // failed-account text, as "name: error".
    FView.ReportError(fileName.isEmpty() ? account.Title() : fileName, text);
    FView.AccountFailed({account.SourceRow(), account.SourceLine(), account.Title(),
                         fileName.isEmpty() ? text : fileName + QStringLiteral(": ") + text});
}

bool TImportRun::OffThread(const std::function<void()>& work)
{
    // Success is judged only by FCancel after the work, so a cancel raised during it, such as
    // Abort in the first login, makes callers return Cancelled.
    RunOffThread(FWakeup, FCancel, work, [this] { FView.Wait(FWakeup); }, [this] { return FView.Aborted(); });
    return !FCancel;
}

// Exactly what one account costs: a login on its fresh session, then, when the
// account is ticked, its record and its files.
void TImportRun::Work(TJob& job, int boxId, const std::atomic<bool>& cancel)
{
    TVmr& session = *job.Session;
    const TKeePass2VmrEntry& account = *job.Account;
    const bool ticked = job.Ticked;
    const int files = job.Files;
    // The login happens even for an unticked account, which then does nothing more.
    job.Connected = session.Connect();
    if (!job.Connected && session.Cut()) {
        // A login cut by the cancel flag marks the job as not started, so Commit skips it without
        // counting it.
        job.Cut = true;
        return;
    }
    if (!ticked)
        return;
    if (job.Connected && cancel) {
        // Stopped between the login and the record: the account was never started.
        job.Cut = true;
        return;
    }
    // A session whose login failed still holds that failure in its error fields,
    // which is what the report shows for the account and each of its files.
    job.Created = job.Connected && session.ExportAccount(boxId, account, false);
    if (!job.Created) {
        job.Msg = session.ErrorMsg();
        job.Subj = session.ErrorSubj();
        job.Unreachable = session.Unreachable();
        job.KeyRefused = MeansKeyRefused(session);
    }
    // One slot per file; a slot stays empty when its file went through.
    job.FileFailures.resize(std::size_t(files));
    for (int j = 0; j < files; ++j) {
        // After a failed login every file records that same failure.
        if (!job.Connected || !session.ExportFile(boxId, account, j))
            job.FileFailures[std::size_t(j)] = std::make_pair(session.ErrorMsg(), session.ErrorSubj());
    }
}

void TImportRun::Start(int index, int boxId, TAccountList& accounts)
{
    auto job = std::make_unique<TJob>();
    job->Index = index;
    job->BoxId = boxId;
    // Each job gets a fresh session with the current login and access key.
    const TImportLogin login = FView.Login();
    job->Session = MakeSession(login);
    job->Session->SetAccessKey(login.AccessKey);
    job->Account = accounts[std::size_t(index)].get();
    // The tick and the file count are fixed when the job is made; Commit relies on the same
    // values.
    job->Ticked = job->Account->Selected();
    job->Files = job->Account->DataFilesCount();
    {
        const std::lock_guard lock(FQueueMutex);
        FQueue.push_back(job.get());
    }
    FQueueCond.notify_one();
    // FJobs owns the job and keeps list order, while the queue holds only a raw pointer to it.
    FJobs.push_back(std::move(job));
}

void TImportRun::WorkerLoop()
{
    while (true) {
        TJob* job = nullptr;
        {
            std::unique_lock lock(FQueueMutex);
            // Wakes to close, or when a job waits, a slot under FAllowed is free and no hold is
            // set.
            FQueueCond.wait(lock, [this] { return FClosing || (!FQueue.empty() && FRunning < FAllowed && !FHold); });
            // When closing with nothing to take, or with every allowed slot busy, the worker ends.
            if (FQueue.empty() || FRunning >= FAllowed)
                return;
            job = FQueue.front();
            FQueue.pop_front();
            ++FRunning;
        }
        RunJob(*job);
        const bool mayStop = MayStopTheRun(*job);
        bool last = false;
        {
            const std::lock_guard lock(FQueueMutex);
            --FRunning;
            // Nothing running or queued: the run must wake to collect what is left.
            last = FRunning == 0 && FQueue.empty();
            FHold = FHold || mayStop;
        }
        FQueueCond.notify_one();
        // The job is the run's again from here on.
        job->Done = true;
        // Wakes the run at once for the last job or for one that may stop the run. Otherwise it
        // wakes only when kRoundInterval has passed since the run last collected, which batches
        // the wake-ups.
        if (last || mayStop ||
            SteadyNanoseconds() - FLastRound.load() >= std::chrono::nanoseconds(kRoundInterval).count())
            FWakeup.Notify();
    }
}

void TImportRun::RunJob(TJob& job)
{
    // The account is only read while its worker has it: its tick changes on
    // the run's thread, after the job is done.
    if (FCancel) {
        // A job taken after a cancel never logs in and counts as cut.
        job.Cut = true;
    } else {
        try {
            Work(job, job.BoxId, FCancel);
        } catch (...) {
            job.Error = std::current_exception();
        }
    }
    // Dropped before Done is set, so the session is torn down on the worker and not on the run's
    // thread.
    job.Session.reset();
}

std::optional<QString> TImportRun::Commit(TJob& job, TAccountList& accounts)
{
    // A worker's exception surfaces here, in list order, and leaves Run through CleanUp.
    if (job.Error)
        std::rethrow_exception(job.Error);
    // Unticked and cut jobs change no counter and report nothing.
    if (!job.Ticked || job.Cut)
        return std::nullopt;
    TKeePass2VmrEntry& account = *accounts[std::size_t(job.Index)];
    ++FDone;
    if (job.Created) {
        // A created account is unticked so that running the import again does not create it twice.
        account.SetSelected(false);
        FView.AccountUnticked(job.Index);
        ++FOk;
    } else {
        ReportFailure(account, job.Msg, job.Subj);
    }
    for (int j = 0; j < job.Files; ++j) {
        if (const auto& failure = job.FileFailures[std::size_t(j)])
            ReportFailure(account, failure->first, failure->second, account.GetDataFiles(j).Name());
    }
    UpdateProgress(ProgressLine(FDone, FTicked, account.Title()));
    FView.ProcessOneEvent();

    // A refused key stops the run at once, before the unreachable count is looked at.
    if (job.KeyRefused)
        return KeyRefusedReason();
    // Counts unreachable accounts in a row in list order; any other committed account resets the
    // count to zero.
    FUnreachableRun = job.Unreachable ? FUnreachableRun + 1 : 0;
    if (FUnreachableRun >= kUnreachableInARow)
        return UnreachableReason();
    return std::nullopt;
}

void TImportRun::JoinAll(TAccountList* accounts)
{
    {
        const std::lock_guard lock(FQueueMutex);
        // FClosing makes every waiting worker wake, and an idle worker then returns.
        FClosing = true;
        // Queued accounts not started yet are dropped; the workers finish what they hold.
        FQueue.clear();
    }
    FQueueCond.notify_all();
    for (std::thread& worker : FWorkers)
        worker.join();
    FWorkers.clear();
    // An account created while the run was being left (an exception) is still
    // unticked, so that a second run does not create it again.
    for (const auto& job : FJobs) {
        // Only finished, created jobs without an exception are unticked, and only when a list is
        // given.
        if (accounts && job->Done && job->Created && !job->Error) {
            (*accounts)[std::size_t(job->Index)]->SetSelected(false);
            FView.AccountUnticked(job->Index);
        }
    }
    FJobs.clear();
    const std::lock_guard lock(FQueueMutex);
    // Reset so that the next ImportAll starts its workers from a clean state.
    FClosing = false;
    FRunning = 0;
    FHold = false;
}

void TImportRun::AskAboutAbort(bool& aborted, bool stopping)
{
    // Asks once per press. It does not ask after a confirmed abort, nor while a stop reason is
    // already ending the run.
    if (!FView.Aborted() || aborted || stopping)
        return;
    {
        // No account starts while the question is open; the loop lets them go on after a No.
        const std::lock_guard lock(FQueueMutex);
        // ImportAll's loop sets FAllowed from the governor again after the question.
        FAllowed = 0;
    }
    if (FView.ConfirmAbort(AbortQuestion())) {
        aborted = true;
        FCancel = true;
    } else {
        FView.SetAborted(false);
    }
}

std::optional<QString> TImportRun::ImportAll(int boxId, TAccountList& accounts, bool& aborted)
{
    // FTicked is the total in progress lines, as in "3 of 10: title".
    FTicked = int(std::count_if(accounts.begin(), accounts.end(), [](const auto& a) { return a->Selected(); }));
    // Workers are created up to FSessions; JoinAll removes them at the end of each run.
    while (int(FWorkers.size()) < FSessions)
        FWorkers.emplace_back([this] { WorkerLoop(); });
    FDone = 0;
    FUnreachableRun = 0;
    std::optional<QString> stop;
    std::size_t next = 0;
    // governor.Current() gives FAllowed each round. Limited is told of each slow-down event, and
    // AccountDone of each account worked on.
    TSessionGovernor governor(FSessions);
    int limitEvents = FLimitEvents;
    while (true) {
        // Several limit events between two rounds are shown once, with the latest wait.
        if (const int events = FLimitEvents; events != limitEvents) {
            limitEvents = events;
            governor.Limited();
            FView.ShowSlowDown(SlowDownText(FLastWait));
        }
        // Results are taken in list order, whatever order they came in.
        if (!FJobs.empty() && FJobs.front()->Done)
            FLastRound = SteadyNanoseconds();
        while (!FJobs.empty() && FJobs.front()->Done) {
            std::unique_ptr<TJob> job = std::move(FJobs.front());
            FJobs.erase(FJobs.begin());
            if (job->Ticked && !job->Cut)
                governor.AccountDone();
            std::optional<QString> reason = Commit(*job, accounts);
            // The first stop reason wins, and none is taken after an abort. FCancel then cuts
            // running logins and the jobs not started.
            if (reason && !stop && !aborted) {
                stop = std::move(reason);
                FCancel = true;
            }
            // Abort is looked at after every account, as well as while waiting.
            AskAboutAbort(aborted, stop.has_value());
        }
        AskAboutAbort(aborted, stop.has_value());
        const bool ending = aborted || stop;
        {
            // A finished job that may stop the run, still waiting behind an unfinished one, keeps
            // the hold on.
            const bool hold = std::any_of(FJobs.begin(), FJobs.end(),
                                          [](const auto& job) { return job->Done && MayStopTheRun(*job); });
            const std::lock_guard lock(FQueueMutex);
            FAllowed = governor.Current();
            FHold = hold;
        }
        FQueueCond.notify_all();
        // More wait in the queue, so a worker never waits for this thread.
        while (!ending && next < accounts.size() && int(FJobs.size()) < 2 * governor.Current() + kQueuedAhead)
            Start(int(next++), boxId, accounts);
        // Ends only when every started job is committed and either the run is ending or the list
        // is used up.
        if (FJobs.empty() && (ending || next >= accounts.size()))
            break;
        // Waits only for an unfinished front job; a finished one is committed in the next round
        // without waiting.
        if (!FJobs.front()->Done)
            FView.Wait(FWakeup);
    }
    return stop;
}

std::optional<TImportOutcome> TImportRun::FindTarget(bool listed, TVmr& session, const QString& safeboxName,
                                                     std::optional<int> safeboxId, TSafeboxList& list, int& index)
{
    // With neither a name nor an id there is nothing to match, so the server is not asked.
    if (safeboxName.isEmpty() && !safeboxId) {
        FView.ShowError(NotFoundText(safeboxName));
        return TImportOutcome::NotFound;
    }
    // A safebox missing from a partial list could be the one meant, and a
    // looser match among the rest would then pick another: nothing is
    // guessed from an incomplete list.
    if (!listed) {
        FView.ShowError(ListingErrorText(session.ErrorMsg()));
        return TImportOutcome::ListingFailed;
    }
    // An id outweighs the name, and FStrict chooses the ranked match with candidates over the
    // single-result lookup.
    const TSafeboxLookup lookup = MatchSafebox(list, safeboxName, safeboxId, FStrict);
    switch (lookup.Match) {
    case TSafeboxMatch::Found:
        index = lookup.Index;
        return std::nullopt;
    case TSafeboxMatch::NotFound:
        FView.ShowError(NotFoundText(safeboxId ? QString::number(*safeboxId) : safeboxName));
        return TImportOutcome::NotFound;
    case TSafeboxMatch::Ambiguous:
    case TSafeboxMatch::ContainingOnly:
        FView.ShowError(
            AmbiguousText(safeboxName, list, lookup.Candidates, lookup.Match == TSafeboxMatch::ContainingOnly));
        return TImportOutcome::Ambiguous;
    }
    // Reached only if lookup.Match holds none of the listed values.
    return TImportOutcome::NotFound;
}

TImportResult TImportRun::Steps(const QString& safeboxName, std::optional<int> safeboxId, TAccountList& accounts,
                                std::unique_ptr<TVmr>& session, TSafeboxList& list)
{
    FView.SetBusy(true);
    // The progress window's Abort ends the first login and the listing too.
    FView.ShowProgress(true);
    // Clears any earlier abort flag, so only a press during this run counts.
    UpdateProgress(std::nullopt);
    const TImportLogin login = FView.Login();
    session = MakeSession(login);
    bool connected = false;
    // A cancel during the login returns Cancelled; CleanUp hides the progress.
    if (!OffThread([&] { connected = session->Connect(); })) {
        FView.SetBusy(false);
        return {TImportOutcome::Cancelled, 0, 0};
    }
    if (!connected) {
        FView.ShowProgress(false);
        FView.SetBusy(false);
        // A missing TLS library gets its own notice instead of the server's message.
        if (session->ErrorCode() == TVmr::kTlsUnavailable)
            FView.ShowSslLibraryNotice();
        else
            FView.ShowError(ConnectionErrorText(session->ErrorMsg()));
        return {TImportOutcome::LoginFailed, 0, 0};
    }
    session->SetAccessKey(login.AccessKey);
    FView.SetBusy(false);

    int found = -1;
    // An empty name with no id matches nothing and asks the server nothing.
    bool listed = false;
    if ((!safeboxName.isEmpty() || safeboxId) && !OffThread([&] { listed = session->GetSafeboxList(list); }))
        return {TImportOutcome::Cancelled, 0, 0};
    FView.ShowProgress(false);
    if (const std::optional<TImportOutcome> failed = FindTarget(listed, *session, safeboxName, safeboxId, list, found))
        return {*failed, 0, 0};
    // The view learns the server's label for its report before the question.
    FView.TargetChosen(list[std::size_t(found)]);
    if (!FView.ConfirmImport(ConfirmText(list[std::size_t(found)].Text)))
        return {TImportOutcome::Declined, 0, 0};

    FView.ShowProgress(true);
    UpdateProgress(std::nullopt);
    const int boxId = list[std::size_t(found)].Id;
    // The listing session is released, since each account logs in on its own session.
    session.reset();

    bool aborted = false;
    const std::optional<QString> stop = ImportAll(boxId, accounts, aborted);

    FView.ShowProgress(false);
    FView.SetBusy(false);
    // Abort outweighs a stop reason, and neither means Finished.
    const TImportOutcome outcome = aborted ? TImportOutcome::AbortedByUser
                                   : stop  ? TImportOutcome::Stopped
                                           : TImportOutcome::Finished;
    // The counts are copied here because CleanUp zeroes FOk and FErrors.
    const TImportResult result{outcome, FOk, FErrors};
    if (stop)
        FView.ReportStop(*stop);
    FView.FinishReport(FOk, FErrors, aborted);
    return result;
}

void TImportRun::CleanUp(std::unique_ptr<TVmr>& session, TSafeboxList& list, TAccountList& accounts)
{
    // Logins in progress are cut; records already sent are awaited.
    FCancel = true;
    // JoinAll gets the accounts, so created accounts that were never committed are still unticked.
    JoinAll(&accounts);
    FCancel = false;
    FOk = 0;
    FErrors = 0;
    UpdateProgress(std::nullopt);
    FView.ShowProgress(false);
    FView.SetBusy(false);
    session.reset();
    list.clear();
    FView.Repaint();
}

TImportResult TImportRun::Run(const QString& safeboxName, TAccountList& accounts, std::optional<int> safeboxId)
{
    FCancel = false;
    FRateLimit.Restart();
    std::unique_ptr<TVmr> session;
    TSafeboxList list;
    TImportResult result;
    try {
        result = Steps(safeboxName, safeboxId, accounts, session, list);
    } catch (...) {
        CleanUp(session, list, accounts);
        throw;
    }
    CleanUp(session, list, accounts);
    return result;
}

// Three passes, returning on the first that hits: the first case-insensitive exact name, then the
// last entry equal to "/" plus the name (case-sensitive), then the last entry containing the name.
// For example, "mail" against ["Team/mail", "/mail"] misses the first pass and returns 1 from the
// second.
int FindSafeboxEntry(const TSafeboxList& list, const QString& name)
{
    if (name.isEmpty())
        return -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Text.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    const QString inContainer = QLatin1Char('/') + name;
    int found = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Text == inContainer)
            found = int(i);
    }
    if (found >= 0)
        return found;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Text.contains(name, Qt::CaseInsensitive))
            found = int(i);
    }
    return found;
}

// An id is matched exactly and never falls back to the name. Strict mode runs the same three
// passes as FindSafeboxEntry but collects every hit, so two exact matches are Ambiguous and any
// hit from the containing pass is ContainingOnly.
TSafeboxLookup MatchSafebox(const TSafeboxList& list, const QString& name, std::optional<int> id, bool strict)
{
    TSafeboxLookup lookup;
    if (id) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const TSafeboxEntry& e) { return e.Id == *id; });
        if (it != list.end()) {
            lookup.Match = TSafeboxMatch::Found;
            lookup.Index = int(it - list.begin());
        }
        // An unknown id returns the lookup as it was made.
        return lookup;
    }
    if (!strict) {
        lookup.Index = FindSafeboxEntry(list, name);
        lookup.Match = lookup.Index >= 0 ? TSafeboxMatch::Found : TSafeboxMatch::NotFound;
        return lookup;
    }
    if (name.isEmpty())
        return lookup;
    const QString inContainer = QLatin1Char('/') + name;
    const std::array<std::function<bool(const QString&)>, 3> passes{
        [&](const QString& text) { return text.compare(name, Qt::CaseInsensitive) == 0; },
        [&](const QString& text) { return text == inContainer; },
        [&](const QString& text) { return text.contains(name, Qt::CaseInsensitive); },
    };
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (passes[pass](list[i].Text))
                lookup.Candidates.push_back(int(i));
        if (lookup.Candidates.empty())
            continue;
        // A single containing hit is still not taken; the user must give its id.
        if (pass == passes.size() - 1) {
            lookup.Match = TSafeboxMatch::ContainingOnly;
        } else if (lookup.Candidates.size() > 1) {
            lookup.Match = TSafeboxMatch::Ambiguous;
        } else {
            lookup.Match = TSafeboxMatch::Found;
            lookup.Index = lookup.Candidates.front();
            lookup.Candidates.clear();
        }
        return lookup;
    }
    return lookup;
}

bool FindSafebox(TVmr& session, const QString& name, TSafeboxList& list, int& index)
{
    if (name.isEmpty())
        return false;
    // The loose single-result lookup runs on whatever GetSafeboxList left in list, and index
    // changes only when a match is found.
    session.GetSafeboxList(list);
    const int found = FindSafeboxEntry(list, name);
    if (found < 0)
        return false;
    index = found;
    return true;
}
