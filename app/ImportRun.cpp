#include "app/ImportRun.h"

#include "server/ServerMessages.h"
#include "server/Vaultmere.h"

#include <memory>

TImportRun::TImportRun(IImportView& view) : FView(view)
{
}

QString TImportRun::ConnectionErrorText(const QString& errorMsg)
{
    return QStringLiteral("Connection error: %1").arg(errorMsg);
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
    if (FOptions)
        session->SetTransferOptions(*FOptions);
    return session;
}

void TImportRun::UpdateProgress(const std::optional<QString>& text)
{
    if (!text)
        FView.SetAborted(false);
    FView.UpdateProgress(text.value_or(QString()), FOk, FErrors);
}

void TImportRun::ReportFailure(const TVmr& session, const TKeePass2VmrEntry& account, const QString& fileName)
{
    ++FErrors;
    const QString text = ServerErrorText(session.ErrorMsg(), session.ErrorSubj(), QString(), -1);
    FView.ReportError(fileName.isEmpty() ? account.Title() : fileName, text);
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
    if (connected && session.ExportAccount(boxId, account, false)) {
        account.SetSelected(false);
        FView.AccountUnticked(index);
        ++FOk;
    } else {
        ReportFailure(session, account);
    }
    FView.ProcessOneEvent();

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

TImportResult TImportRun::Steps(const QString& safeboxName, TAccountList& accounts, std::unique_ptr<TVmr>& session,
                                TSafeboxList& list)
{
    FView.SetBusy(true);
    const TImportLogin login = FView.Login();
    session = MakeSession(login);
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
    if (!FindSafebox(*session, safeboxName, list, found)) {
        FView.ShowError(NotFoundText(safeboxName));
        return {TImportOutcome::NotFound, 0, 0};
    }
    if (!FView.ConfirmImport(ConfirmText(list[std::size_t(found)].Text)))
        return {TImportOutcome::Declined, 0, 0};

    FView.ShowProgress(true);
    UpdateProgress(std::nullopt);
    const int boxId = list[std::size_t(found)].Id;
    session.reset();

    bool aborted = false;
    for (std::size_t i = 0; i < accounts.size(); ++i) {
        const TImportLogin accountLogin = FView.Login();
        session = MakeSession(accountLogin);
        session->SetAccessKey(accountLogin.AccessKey);
        const bool connected = session->Connect();
        ImportAccount(*session, connected, boxId, int(i), *accounts[i]);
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

TImportResult TImportRun::Run(const QString& safeboxName, TAccountList& accounts)
{
    std::unique_ptr<TVmr> session;
    TSafeboxList list;
    TImportResult result;
    try {
        result = Steps(safeboxName, accounts, session, list);
    } catch (...) {
        CleanUp(session, list);
        throw;
    }
    CleanUp(session, list);
    return result;
}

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
