/*
 * Drives an import of accounts into one safebox on a server and talks to the user only through the
 * IImportView it was given. Run calls Steps, which logs in once to list safeboxes and pick the
 * target, asks for confirmation, then opens a fresh session for each account from the view's
 * current login. FOk and FErrors grow across the run, are shown through UpdateProgress and are
 * reported at the end. CleanUp zeroes them and resets the view whether Steps returns or throws.
 * The free functions match a safebox name or id against the server's list.
 */
#include "app/ImportRun.h"

#include "server/ServerMessages.h"
#include "server/Vaultmere.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

TImportRun::TImportRun(IImportView& view) : FView(view)
{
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
    // Below the heading there is one line per candidate, with id and text separated by a tab, e.g.
    // "\n  12\tShared/Work".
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

std::unique_ptr<TVmr> TImportRun::MakeSession(const TImportLogin& login) const
{
    auto session = std::make_unique<TVmr>(login.Url, login.Domain, login.UserName, login.Password);
    // Options set on this run apply to every session it makes; without them nothing is set here.
    if (FOptions)
        session->SetTransferOptions(*FOptions);
    return session;
}

void TImportRun::UpdateProgress(const std::optional<QString>& text)
{
    // Passing nullopt also clears the view's abort flag, which Steps and CleanUp do when the
    // progress window opens or closes; the account line is then shown empty.
    if (!text)
        FView.SetAborted(false);
    FView.UpdateProgress(text.value_or(QString()), FOk, FErrors);
}

void TImportRun::ReportFailure(const TVmr& session, const TKeePass2VmrEntry& account, const QString& fileName)
{
    ++FErrors;
    const QString text = ServerErrorText(session.ErrorMsg(), session.ErrorSubj(), QString(), -1);
    FView.ReportError(fileName.isEmpty() ? account.Title() : fileName, text);
    // The failed-account entry carries the source row and line so the report can point into the
    // CSV. A file failure puts the file's name in front of the text.
    FView.AccountFailed({account.SourceRow(), account.SourceLine(), account.Title(),
                         fileName.isEmpty() ? text : fileName + QStringLiteral(": ") + text});
}

void TImportRun::ImportAccount(TVmr& session, bool connected, int boxId, int index, TKeePass2VmrEntry& account)
{
    if (!account.Selected())
        return;
    // A session whose login failed still holds that failure in its error fields,
    // which is what the report shows for the account and each of its files.
    UpdateProgress(account.Title());
    // The tick is cleared only when the account itself was exported, so a failed account stays
    // ticked for another run.
    if (connected && session.ExportAccount(boxId, account, false)) {
        account.SetSelected(false);
        FView.AccountUnticked(index);
        ++FOk;
    } else {
        ReportFailure(session, account);
    }
    FView.ProcessOneEvent();

    // Files are tried even when the account failed, and each failure counts one error: an account
    // with two files and no connection adds three errors.
    for (int j = 0; j < account.DataFilesCount(); ++j) {
        const QString fileName = account.GetDataFiles(j).Name();
        UpdateProgress(QStringLiteral("File: ") + fileName);
        FView.ProcessOneEvent();
        if (!connected || !session.ExportFile(boxId, account, j))
            ReportFailure(session, account, fileName);
    }
    UpdateProgress(account.Title());
    FView.ProcessOneEvent();
}

std::optional<TImportOutcome> TImportRun::FindTarget(TVmr& session, const QString& safeboxName,
                                                     std::optional<int> safeboxId, TSafeboxList& list, int& index)
{
    // With neither a name nor an id there is nothing to match, so this fails before asking the
    // server.
    if (safeboxName.isEmpty() && !safeboxId) {
        FView.ShowError(NotFoundText(safeboxName));
        return TImportOutcome::NotFound;
    }
    // A safebox missing from a partial list could be the one meant, and a
    // looser match among the rest would then pick another: nothing is
    // guessed from an incomplete list.
    if (!session.GetSafeboxList(list)) {
        FView.ShowError(ListingErrorText(session.ErrorMsg()));
        return TImportOutcome::ListingFailed;
    }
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
    return TImportOutcome::NotFound;
}

TImportResult TImportRun::Steps(const QString& safeboxName, std::optional<int> safeboxId, TAccountList& accounts,
                                std::unique_ptr<TVmr>& session, TSafeboxList& list)
{
    FView.SetBusy(true);
    const TImportLogin login = FView.Login();
    session = MakeSession(login);
    // This first session only logs in and lists safeboxes; it is dropped once the target is
    // chosen.
    if (!session->Connect()) {
        FView.SetBusy(false);
        if (session->ErrorCode() == TVmr::kTlsUnavailable)
            FView.ShowSslLibraryNotice();
        else
            FView.ShowError(ConnectionErrorText(session->ErrorMsg()));
        return {TImportOutcome::LoginFailed, 0, 0};
    }
    session->SetAccessKey(login.AccessKey);
    FView.SetBusy(false);

    int found = -1;
    if (const std::optional<TImportOutcome> failed = FindTarget(*session, safeboxName, safeboxId, list, found))
        return {*failed, 0, 0};
    FView.TargetChosen(list[std::size_t(found)]);
    if (!FView.ConfirmImport(ConfirmText(list[std::size_t(found)].Text)))
        return {TImportOutcome::Declined, 0, 0};

    FView.ShowProgress(true);
    UpdateProgress(std::nullopt);
    // Only the id goes into the loop. Each account then gets its own session, logged in with the
    // view's login fields as they are at that moment.
    const int boxId = list[std::size_t(found)].Id;
    session.reset();

    bool aborted = false;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const TImportLogin accountLogin = FView.Login();
        session = MakeSession(accountLogin);
        session->SetAccessKey(accountLogin.AccessKey);
        // A failed connect does not stop the run: ImportAccount then counts the account and its
        // files as failures, using this session's error.
        const bool connected = session->Connect();
        ImportAccount(*session, connected, boxId, int(i), *accounts[i]);
        // The abort flag is checked only between accounts; declining the question clears it and
        // the run goes on with the next account.
        if (FView.Aborted()) {
            if (FView.ConfirmAbort(AbortQuestion())) {
                aborted = true;
                session.reset();
                break;
            }
            FView.SetAborted(false);
        }
        session.reset();
    }

    FView.ShowProgress(false);
    FView.SetBusy(false);
    // The counts go into the result here because CleanUp zeroes FOk and FErrors after Steps
    // returns.
    const TImportResult result{aborted ? TImportOutcome::AbortedByUser : TImportOutcome::Finished, FOk, FErrors};
    FView.FinishReport(FOk, FErrors, aborted);
    return result;
}

void TImportRun::CleanUp(std::unique_ptr<TVmr>& session, TSafeboxList& list)
{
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
    std::unique_ptr<TVmr> session;
    TSafeboxList list;
    TImportResult result;
    try {
        result = Steps(safeboxName, safeboxId, accounts, session, list);
    } catch (...) {
        // Cleans up on the throwing path too, then lets the exception go on to the caller.
        CleanUp(session, list);
        throw;
    }
    CleanUp(session, list);
    return result;
}

// Three passes, each run only when the one before found nothing. First, the whole text equals the
// name ignoring case, and the first match wins. Second, the text is exactly "/" plus the name,
// case-sensitive, and the last match wins. Third, the text contains the name ignoring case, and
// the last match wins. Example: "Work" against ["Work Old", "/Work"] misses in pass 1 and picks
// index 1 in pass 2.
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

TSafeboxLookup MatchSafebox(const TSafeboxList& list, const QString& name, std::optional<int> id, bool strict)
{
    TSafeboxLookup lookup;
    // An id decides alone: the name is ignored, and an id missing from the list leaves the lookup
    // as default-constructed.
    if (id) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const TSafeboxEntry& e) { return e.Id == *id; });
        if (it != list.end()) {
            lookup.Match = TSafeboxMatch::Found;
            lookup.Index = int(it - list.begin());
        }
        return lookup;
    }
    // Non-strict mode goes through FindSafeboxEntry and gives only Found or NotFound, never
    // Ambiguous.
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
    // The same three passes as FindSafeboxEntry, but every match is collected. More than one match
    // in the first two passes is Ambiguous. Any match in the containing pass is ContainingOnly,
    // even a single one, e.g. "Work" against only "Shared/Work".
    for (std::size_t pass = 0; pass < passes.size(); ++pass) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (passes[pass](list[i].Text))
                lookup.Candidates.push_back(int(i));
        if (lookup.Candidates.empty())
            continue;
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

// Non-strict lookup by name only; returns false when the name is empty or nothing matches, and
// index is left untouched then.
bool FindSafebox(TVmr& session, const QString& name, TSafeboxList& list, int& index)
{
    if (name.isEmpty())
        return false;
    session.GetSafeboxList(list);
    const int found = FindSafeboxEntry(list, name);
    if (found < 0)
        return false;
    index = found;
    return true;
}
