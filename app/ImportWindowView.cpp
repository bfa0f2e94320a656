/*
 * Implements the import run's view on the main window: it reads the login fields, shows questions
 * and errors as message boxes, and writes progress and failures to the main window's status and
 * report windows. One TBusyPointer, off at the start, shows while the run works and is swapped for
 * the normal pointer around each modal box.
 */
#include "app/ImportWindowView.h"

#include "app/AccountsModel.h"
#include "app/EventWait.h"
#include "app/Main4Csv.h"
#include "core/ErrorText.h"
#include "dialogs/Reports.h"
#include "dialogs/StatusWin.h"
#include "widgets/MessageBox.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

TImportWindowView::TImportWindowView(TMainWin4Csv& main) : FMain(main) {}

TImportLogin TImportWindowView::Login() const
{
    // Built from the edit fields' current text at each call, so the run sees whatever they hold
    // when it asks.
    return {FMain.edtVmrUrl->text(), FMain.edtVmrDomain->text(), FMain.edtVmrUsername->text(),
            FMain.edtVmrPswd->text(), FMain.edtVmrAccessKey->text()};
}

void TImportWindowView::SetBusy(bool busy)
{
    FPointer.Set(busy);
}

void TImportWindowView::ShowError(const QString& message)
{
    const TNormalPointerWhile normal(FPointer);
    MessageBox::Error(&FMain, kApplicationTitle, message);
}

void TImportWindowView::ShowSslLibraryNotice()
{
    const TNormalPointerWhile normal(FPointer);
    FMain.ShowSslLibraryNotice();
}

bool TImportWindowView::ConfirmImport(const QString& question)
{
    const TNormalPointerWhile normal(FPointer);
    return MessageBox::Show(&FMain, MessageBox::Kind::Confirmation, kApplicationTitle, question,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void TImportWindowView::ShowProgress(bool visible)
{
    // Raised as well as shown, so the progress window is above the main window when it appears.
    TExportingStatus* status = FMain.ExportingStatus();
    if (visible) {
        status->show();
        status->raise();
    } else {
        status->hide();
    }
}

void TImportWindowView::UpdateProgress(const QString& accountLine, int ok, int errors)
{
    TExportingStatus* status = FMain.ExportingStatus();
    status->stAccount->setText(accountLine);
    status->stOK->setText(QString::number(ok));
    status->stError->setText(QString::number(errors));
    // Drawn at once: between accounts the run lets only one event through.
    if (status->isVisible())
        status->repaint();
}

bool TImportWindowView::Aborted() const
{
    // The flag is a plain field on the progress window; SetAborted writes the same field.
    return FMain.ExportingStatus()->Aborted;
}

void TImportWindowView::SetAborted(bool aborted)
{
    FMain.ExportingStatus()->Aborted = aborted;
}

bool TImportWindowView::ConfirmAbort(const QString& question)
{
    const TNormalPointerWhile normal(FPointer);
    // Only Yes aborts; No and Cancel both let the run go on.
    return MessageBox::Show(FMain.ExportingStatus(), MessageBox::Kind::Confirmation, kApplicationTitle, question,
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                            QMessageBox::Yes) == QMessageBox::Yes;
}

void TImportWindowView::AccountUnticked(int index)
{
    FMain.AccountsModel()->AccountChanged(index);
}

void TImportWindowView::ProcessOneEvent()
{
    // Handles the events pending now and returns without waiting for more.
    QCoreApplication::processEvents();
}

void TImportWindowView::Wait(TWakeup& wakeup)
{
    // Returns after at most 100 ms even if the wakeup never comes.
    WaitWithEvents(wakeup, std::chrono::milliseconds(100));
}

void TImportWindowView::ReportError(const QString& name, const QString& text)
{
    FMain.ReportWin()->ReportError(name, text);
}

void TImportWindowView::AccountFailed(const TFailedAccount& account)
{
    FMain.ReportWin()->AddFailedAccount(account);
}

void TImportWindowView::FinishReport(int ok, int errors, bool aborted)
{
    TReportWin* report = FMain.ReportWin();
    // The report is filled in before the pointer turns normal and the window opens modally; exec
    // returns when the user closes it.
    report->FinishReport(FMain.edtSafeBox->text(), ok, errors, aborted);
    const TNormalPointerWhile normal(FPointer);
    report->exec();
}

void TImportWindowView::ReportStop(const QString& reason)
{
    FMain.ReportWin()->ReportStop(reason);
}

void TImportWindowView::ShowSlowDown(const QString& text)
{
    TExportingStatus* status = FMain.ExportingStatus();
    status->stAccount->setText(text);
    if (status->isVisible())
        status->repaint();
}

void TImportWindowView::Repaint()
{
    FMain.update();
}
