/*
 * Runs the main window: picks a CSV file, maps its columns, loads the accounts into the grid, and
 * enables Import only when the login fields and a tick allow it. Start-up work waits for the first
 * activation and an idle turn of the event loop, and so do grid column fits after a resize. One
 * zero-delay timer, guarded by FIdleScheduled, serves both. Ticks change through the accounts
 * model, and VMREntryChange then works out the buttons again. Settings are read at start-up and
 * written only when Close is confirmed.
 */
#include "app/Main4Csv.h"

#include "app/AccountsModel.h"
#include "core/ErrorText.h"
#include "csv/RowRules.h"
#include "dialogs/AdjustGrid.h"
#include "dialogs/NoBoxWindow.h"
#include "model/Errors.h"
#include "server/TransferOptions.h"
#include "widgets/ErrorBox.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");

bool HasFile(const QString& name)
{
    return !name.isEmpty() && QFileInfo(name).isFile();
}

// Example: 3 loaded and 1 ticked give "3 accounts loaded, 1 ticked"; 1 loaded gives the singular.
QString CountsText(qsizetype loaded, qsizetype ticked)
{
    if (loaded == 0)
        return QStringLiteral("No accounts loaded");
    const QString accounts = loaded == 1 ? QStringLiteral("account") : QStringLiteral("accounts");
    return QStringLiteral("%1 %2 loaded, %3 ticked").arg(loaded).arg(accounts).arg(ticked);
}
} // namespace

// FDialogDir starts at the file system root. It is replaced by the program's folder, then the
// stored folder, then each opened file's folder.
TMainWin4Csv::TMainWin4Csv(QString settingsPath, QWidget* parent)
    : QWidget(parent), FSettingsPath(std::move(settingsPath)), FDialogDir(QDir::rootPath())
{
    FormCreate();
}

TMainWin4Csv::~TMainWin4Csv() = default;

void TMainWin4Csv::AttachWindows(TSafeBoxList* safeBoxList, TNoBoxWin* noBoxWin, TExportingStatus* status,
                                 TReportWin* report)
{
    FSafeBoxList = safeBoxList;
    FNoBoxWin = noBoxWin;
    FExportingStatus = status;
    FReportWin = report;
}

void TMainWin4Csv::FormCreate()
{
    // The model reads FAccounts through a reference, so the list's length reaches the grid only at
    // each Refresh.
    FAccountsModel = new TAccountsModel(FAccounts, this);
    CreateControls();
    SetTexts();
    ArrangeControls();
    SetUpGrid();
    ConnectEvents();
    SetUpDrops();
    SetUpLeftOutNotice();
    FitGridColumns(gridAccounts);
}

bool TMainWin4Csv::event(QEvent* event)
{
    // Every activation is passed on; FormActivate itself ignores all after the first.
    if (event->type() == QEvent::WindowActivate)
        RunGuarded([this] { FormActivate(); });
    return QWidget::event(event);
}

bool TMainWin4Csv::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panVaultmere && event->type() == QEvent::Resize)
        panVaultmereResize();
    if (watched == gridAccounts && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->text() == QStringLiteral(" ")) {
            RunGuarded([this] { gridAccountsKeyPress(u' '); });
            // The view would take the blank for a type-ahead search and jump
            // to the next row, since every cell begins with one.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TMainWin4Csv::keyPressEvent(QKeyEvent* event)
{
    // Reaches the window only when the focused control ignored the key: an open
    // drop-down list keeps its Esc, which closes the list and nothing else.
    // While a run holds the window, Close is disabled and so is its key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && btnClose->isEnabled()) {
        event->accept();
        RunGuarded([this] { btnCloseClick(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainWin4Csv::FormActivate()
{
    // The settings are read once the window is up and the event queue has run
    // dry, so that their change events find a window that is fully shown.
    if (!FFirstPass || FFirstPassPending)
        return;
    FFirstPassPending = true;
    ScheduleIdle();
}

void TMainWin4Csv::ScheduleIdle()
{
    // Requests made before the timer fires share one call, which then does both the first-pass
    // work and any pending column fit.
    if (FIdleScheduled)
        return;
    FIdleScheduled = true;
    QTimer::singleShot(0, this, Guarded(this, &TMainWin4Csv::ApplicationEventsIdle));
}

void TMainWin4Csv::ApplicationEventsIdle()
{
    FIdleScheduled = false;
    if (FFirstPassPending) {
        FFirstPassPending = false;
        if (FNoBoxWin && FNoBoxWin->lbSafeBoxes->count() > 1)
            FNoBoxWin->lbSafeBoxes->item(1)->setText(QStringLiteral("   No safebox available"));
        // Settings are read after the program-folder default, so a stored folder wins. A file
        // named on the command line is opened last, so its folder wins over both.
        FDialogDir = QCoreApplication::applicationDirPath();
        LoadSettings();
        FFirstPass = false;
        if (!FPendingCsvFile.isEmpty())
            OpenCsvFile(std::exchange(FPendingCsvFile, QString()));
    }
    if (FResizing) {
        FResizing = false;
        FitGridColumns(gridAccounts);
    }
}

void TMainWin4Csv::panVaultmereResize()
{
    FResizing = true;
    ScheduleIdle();
}

QList<QComboBox*> TMainWin4Csv::ColumnChoices() const
{
    return {cbxName, cbxDescription, cbxNote, cbxTags, cbxServerAddress, cbxLoginName, cbxPassword};
}

void TMainWin4Csv::CsvEntryChange()
{
    // Load needs an existing file and at least one column choice moved off its first entry; Field
    // map needs only the file.
    const bool fileExists = HasFile(edtCsvFile->text());
    const QList<QComboBox*> choices = ColumnChoices();
    const bool anyColumn =
        std::any_of(choices.begin(), choices.end(), [](const QComboBox* choice) { return choice->currentIndex() > 0; });
    btnFieldMap->setEnabled(fileExists);
    btnLoad->setEnabled(fileExists && anyColumn);
}

void TMainWin4Csv::VMREntryChange()
{
    const bool login = !edtVmrUrl->text().isEmpty() && !edtVmrPswd->text().isEmpty();
    // Import needs loaded accounts with at least one tick, a URL, a password, safebox text, an
    // access key and a chosen password column; the safebox list button needs only the URL and
    // password.
    btnImport->setEnabled(!FAccounts.empty() && AnySelected() && login && !edtSafeBox->text().isEmpty() &&
                          !edtVmrAccessKey->text().isEmpty() && cbxPassword->currentIndex() > 0);
    sbtnSafeboxes->setEnabled(login);
}

bool TMainWin4Csv::AnySelected() const
{
    return std::any_of(FAccounts.begin(), FAccounts.end(), [](const auto& account) { return account->Selected(); });
}

TCsvParamRec TMainWin4Csv::GetCsvParams() const
{
    TCsvChoices choices;
    choices.SeparatorText = cbxSeparator->currentText();
    choices.CodePageIndex = cbxCodePage->currentIndex();
    choices.FirstRowText = edtStartRow->text();
    choices.LastRowText = edtEndRow->text();
    const QList<QComboBox*> columns = ColumnChoices();
    // The combo boxes are read in ColumnChoices order, so the fields of ColumnTexts must follow
    // that order.
    for (size_t field = 0; field < choices.ColumnTexts.size(); ++field)
        choices.ColumnTexts[field] = columns[qsizetype(field)]->currentText();
    return CsvParamsFromChoices(choices);
}

void TMainWin4Csv::LoadSettings()
{
    const TStoredSettings settings = ReadSettings(FSettingsPath);
    // A stored index out of range, such as -1 or one past the list, keeps the current separator.
    if (settings.FieldSeparator >= 0 && settings.FieldSeparator < cbxSeparator->count())
        cbxSeparator->setCurrentIndex(settings.FieldSeparator);
    if (!settings.Dir.isEmpty())
        FDialogDir = FolderPart(settings.Dir);
    if (!settings.LoginUrl.isEmpty())
        edtVmrUrl->setText(settings.LoginUrl);
    if (!settings.Domain.isEmpty())
        edtVmrDomain->setText(settings.Domain);
    if (!settings.Username.isEmpty())
        edtVmrUsername->setText(settings.Username);
    // Every session of the window trusts the named CA file; without one,
    // SSL_CERT_FILE, SSL_CERT_DIR or the system's store decide.
    if (!settings.CaFile.isEmpty())
        DefaultTransferOptions().CaFile = settings.CaFile;
}

void TMainWin4Csv::SaveSettings()
{
    WriteSettings(FSettingsPath, cbxSeparator->currentIndex(), edtVmrUrl->text(), edtVmrDomain->text(),
                  edtVmrUsername->text(), FLastCsvFile);
}

void TMainWin4Csv::RefreshAccountsGrid()
{
    FAccountsModel->Refresh();
    // Focus goes to the name column of the first row; with no accounts the current cell is left as
    // the view had it.
    if (!FAccounts.empty())
        gridAccounts->setCurrentIndex(FAccountsModel->index(0, 1));
    gridAccounts->setFocus();
    VMREntryChange();
}

void TMainWin4Csv::sbtnCsvFileClick()
{
    const QString fileName = FileDialog::GetOpenFileName(this, FDialogDir, kCsvFilter);
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    OpenCsvFile(fileName);
}

void TMainWin4Csv::OpenCsvFile(const QString& fileName)
{
    // If nothing nearer catches the exception, TApplication::notify shows it in the error box.
    if (!HasFile(fileName))
        throw EFileError(QStringLiteral("File does not exist."));
    edtCsvFile->setText(fileName);
    FDialogDir = FolderPart(edtCsvFile->text());
    MapColumnsFromHeader();
    FLastCsvFile = QFileInfo(fileName).absoluteFilePath();
}

void TMainWin4Csv::OpenCsvFileAtStart(const QString& fileName)
{
    // Before the first idle pass the settings are not read yet, so the file waits in
    // FPendingCsvFile and is opened right after them.
    if (FFirstPass)
        FPendingCsvFile = fileName;
    else
        OpenCsvFile(fileName);
}

void TMainWin4Csv::btnLoadClick()
{
    // Cleared and shown empty before loading, so a throw from the loader leaves an empty grid and
    // a disabled Import.
    FAccounts.clear();
    ShowLeftOut({});
    RefreshAccountsGrid();
    TCsvParamRec params = GetCsvParams();
    TRowRules rules = LoadRules(params);
    // The loader appends what it made before a malformed line; loading into a
    // list of our own keeps those accounts out of FAccounts, so after a failure
    // the grid and the Import button agree that nothing is loaded.
    TAccountList loaded;
    LoadCsvAccounts(edtCsvFile->text(), params, loaded, &rules);
    FAccounts = std::move(loaded);
    FLastCsvFile = QFileInfo(edtCsvFile->text()).absoluteFilePath();
    FLoadedFile = edtCsvFile->text();
    // The loaded file and parameters are recorded only after a load that did not throw.
    FLoadedParams = params;
    RefreshAccountsGrid();
    ShowLeftOut(rules.LeftOut());
}

void TMainWin4Csv::ScheduleCounts()
{
    // A header click or an import changes many ticks at once: one count for them all.
    if (FCountsScheduled)
        return;
    FCountsScheduled = true;
    QTimer::singleShot(0, this, [this] { UpdateCounts(); });
}

void TMainWin4Csv::UpdateCounts()
{
    FCountsScheduled = false;
    const auto ticked =
        std::count_if(FAccounts.begin(), FAccounts.end(), [](const auto& account) { return account->Selected(); });
    labCounts->setText(CountsText(qsizetype(FAccounts.size()), qsizetype(ticked)));
}

void TMainWin4Csv::btnCloseClick()
{
    if (!MessageBox::ConfirmOkCancel(this, kApplicationTitle, QStringLiteral("Exit application?")))
        return;
    // Settings are saved only when the exit is confirmed; Cancel keeps the window open and saves
    // nothing.
    SaveSettings();
    close();
}

void TMainWin4Csv::gridAccountsFixedCellClick(int column, int row)
{
    if (column != 0)
        return;
    // Fixed-cell rows count the header as row 0, so the header row toggles all and row 3 is
    // account 2 in the model.
    if (row == 0)
        FAccountsModel->ToggleAll();
    else
        FAccountsModel->ToggleRow(row - 1);
    VMREntryChange();
}

void TMainWin4Csv::gridAccountsKeyPress(QChar key)
{
    // The current index comes from the model, so its row is already the account's index; it is -1
    // when there is no current cell.
    const int row = gridAccounts->currentIndex().row();
    if (key != u' ' || row < 0)
        return;
    FAccountsModel->ToggleRow(row);
    VMREntryChange();
}
