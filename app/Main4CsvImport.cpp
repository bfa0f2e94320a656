#include "app/BrowserOpener.h"
#include "app/BusyPointer.h"
#include "app/EventWait.h"
#include "app/ImportWindowView.h"
#include "app/Main4Csv.h"
#include "app/RunLock.h"
#include "core/ErrorText.h"
#include "core/ImportRun.h"
#include "core/Settings.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "server/Vaultmere.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QProgressDialog>
#include <QScopedValueRollback>

#include <atomic>
#include <functional>
#include <optional>

namespace {
// A page with OpenSSL builds for the platforms that need them.
const QString kSslDownloadPage = QStringLiteral("https://wiki.openssl.org/index.php/Binaries");

// Runs work (a login and a listing, which the flag can cut) on a thread of its
// own while a small modal window with a Cancel button keeps the program
// responsive. False when the user cancelled.
bool WithCancel(QWidget* parent, std::atomic<bool>& cancel, const std::function<void()>& work)
{
    QProgressDialog wait(QStringLiteral("Listing the safeboxes..."), QStringLiteral("Cancel"), 0, 0, parent);
    wait.setObjectName(QStringLiteral("SafeboxLoading"));
    wait.setWindowTitle(kApplicationTitle);
    wait.setWindowModality(Qt::ApplicationModal);
    wait.setAutoReset(false);
    wait.setAutoClose(false);
    wait.setMinimumDuration(0);
    wait.setMinimumWidth(320);
    wait.show();

    TWakeup wakeup;
    RunOffThread(
        wakeup, cancel, work, [&] { WaitWithEvents(wakeup, std::chrono::milliseconds(100)); },
        [&] { return wait.wasCanceled(); });
    return !wait.wasCanceled();
}
} // namespace

void TMainWin4Csv::ShowSslLibraryNotice()
{
    const QString notice = QStringLiteral("Could not load 32-bit SSL library. See ") + kSslDownloadPage;
    if (!BrowserOpener::Available()) {
        MessageBox::Error(this, kApplicationTitle, notice + QStringLiteral("."));
        return;
    }
    const auto answer = MessageBox::Show(this, MessageBox::Kind::Error, kApplicationTitle,
                                         notice + QStringLiteral(". Open the web?"), QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        BrowserOpener::Open(kSslDownloadPage);
}

bool TMainWin4Csv::ConfirmClearTextLogin()
{
    const QString url = edtVmrUrl->text();
    if (!TVmr::SendsInClear(url) || url == FClearTextAllowedFor)
        return true;
    const QString question = QStringLiteral("The server's URL begins with \"http://\", so the password and access "
                                            "key travel unencrypted. Continue?");
    if (MessageBox::Show(this, MessageBox::Kind::Confirmation, kApplicationTitle, question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    FClearTextAllowedFor = url;
    return true;
}

void TMainWin4Csv::sbtnSafeboxesClick()
{
    if (FImporting)
        return;
    if (!ConfirmClearTextLogin())
        return;
    TBusyPointer pointer;
    TSafeboxList entries;
    // The access key is not needed for the list: the session asks without one.
    TVmr session(edtVmrUrl->text(), edtVmrDomain->text(), edtVmrUsername->text(), edtVmrPswd->text());
    std::atomic<bool> cancel{false};
    session.SetCancelFlag(&cancel);
    bool connected = false;
    bool complete = false;
    const bool finished = WithCancel(this, cancel, [&] {
        connected = session.Connect();
        if (connected)
            complete = session.GetSafeboxList(entries);
    });
    if (!finished)
        return;
    if (!connected) {
        pointer.Set(false);
        if (session.ErrorCode() == TVmr::kTlsUnavailable)
            ShowSslLibraryNotice();
        else
            MessageBox::Error(this, kApplicationTitle, TImportRun::ConnectionErrorText(session.ErrorMsg()));
        return;
    }

    if (entries.empty()) {
        const TNormalPointerWhile normal(pointer);
        // An empty list is "no safebox" only when the server said so; a failed
        // listing is told as what it was.
        if (complete)
            FNoBoxWin->exec();
        else
            MessageBox::Error(this, kApplicationTitle, TImportRun::ListingErrorText(session.ErrorMsg()));
        return;
    }
    FSafeBoxList->SetEntries(entries, complete ? QString() : session.ErrorMsg());
    int result = QDialog::Rejected;
    {
        const TNormalPointerWhile normal(pointer);
        result = FSafeBoxList->exec();
    }
    if (result != QDialog::Accepted)
        return;
    if (const std::optional<TSafeboxEntry> chosen = FSafeBoxList->SelectedEntry()) {
        FChosenSafebox = chosen;
        FChosenFor = {session.BaseURL(), edtVmrDomain->text(), edtVmrUsername->text()};
        edtSafeBox->setText(chosen->Text);
    }
    edtSafeBox->setFocus();
}

void TMainWin4Csv::btnImportClick()
{
    if (FImporting)
        return;
    if (!ConfirmClearTextLogin())
        return;
    FReportWin->ClearReport();
    FReportWin->SetSource(FLoadedFile, FLoadedParams);
    ImportAccounts();
}

void TMainWin4Csv::ImportAccounts()
{
    if (FImporting)
        return;
    const QScopedValueRollback<bool> running(FImporting, true);
    const TRunLock lock(*this);
    TImportWindowView view(*this);
    TImportRun run(view);
    // The field shows only a label, and labels can repeat: the id of the entry
    // that was chosen says which safebox is meant.
    const QString target = edtSafeBox->text();
    std::optional<int> targetId;
    const QStringList login{TVmr::NormalizeURL(edtVmrUrl->text(), true), edtVmrDomain->text(),
                            edtVmrUsername->text()};
    if (FChosenSafebox && FChosenSafebox->Text == target && FChosenFor == login)
        targetId = FChosenSafebox->Id;
    run.SetSessions(ReadSettings(FSettingsPath).Sessions);
    run.Run(target, FAccounts, targetId);
}
