#include "app/BrowserOpener.h"
#include "app/BusyPointer.h"
#include "app/ErrorText.h"
#include "app/ImportRun.h"
#include "app/ImportWindowView.h"
#include "app/Main4Csv.h"
#include "app/MessageBox.h"
#include "app/RunLock.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "server/Vaultmere.h"

#include <QLineEdit>
#include <QScopedValueRollback>

#include <optional>

namespace {
// A page with OpenSSL builds for the platforms that need them.
const QString kSslDownloadPage = QStringLiteral("https://wiki.openssl.org/index.php/Binaries");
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

void TMainWin4Csv::sbtnSafeboxesClick()
{
    if (FImporting)
        return;
    TBusyPointer pointer;
    TSafeboxList entries;
    // The access key is not needed for the list: the session asks without one.
    TVmr session(edtVmrUrl->text(), edtVmrDomain->text(), edtVmrUsername->text(), edtVmrPswd->text());
    if (!session.Connect()) {
        pointer.Set(false);
        if (session.ErrorCode() == TVmr::kTlsUnavailable)
            ShowSslLibraryNotice();
        else
            MessageBox::Error(this, kApplicationTitle, TImportRun::ConnectionErrorText(session.ErrorMsg()));
        return;
    }
    session.GetSafeboxList(entries);

    if (entries.empty()) {
        const TNormalPointerWhile normal(pointer);
        FNoBoxWin->exec();
        return;
    }
    FSafeBoxList->SetEntries(entries);
    int result = QDialog::Rejected;
    {
        const TNormalPointerWhile normal(pointer);
        result = FSafeBoxList->exec();
    }
    if (result != QDialog::Accepted)
        return;
    if (const std::optional<QString> chosen = FSafeBoxList->SelectedText())
        edtSafeBox->setText(*chosen);
    edtSafeBox->setFocus();
}

void TMainWin4Csv::btnImportClick()
{
    if (FImporting)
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
    run.Run(edtSafeBox->text(), FAccounts);
}
