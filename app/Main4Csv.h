#pragma once

#include "core/Settings.h"
#include "csv/CsvFiles.h"
#include "model/KeeTypes.h"
#include "server/SafeboxListing.h"

#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

class TAccountsModel;
class TExportingStatus;
class TNoBoxWin;
class TReportWin;
class TRowRules;
class TSafeBoxList;

// The program's main window: the CSV file and how to read it, the preview of
// the loaded accounts, the server login and the buttons that act on them.
class TMainWin4Csv : public QWidget
{
    Q_OBJECT

public:
    // The settings file is read at the first activation and written by Close.
    explicit TMainWin4Csv(QString settingsPath = DefaultSettingsPath(), QWidget* parent = nullptr);
    ~TMainWin4Csv() override;

    // The secondary windows, created once after this one and reused.
    void AttachWindows(TSafeBoxList* safeBoxList, TNoBoxWin* noBoxWin, TExportingStatus* status, TReportWin* report);
    TSafeBoxList* SafeBoxList() const { return FSafeBoxList; }
    TNoBoxWin* NoBoxWin() const { return FNoBoxWin; }
    TExportingStatus* ExportingStatus() const { return FExportingStatus; }
    TReportWin* ReportWin() const { return FReportWin; }

    // The accounts of the last load, in file order; row r of the grid shows account r.
    TAccountList& Accounts() { return FAccounts; }
    TAccountsModel* AccountsModel() const { return FAccountsModel; }
    // The folder the file dialog starts in.
    const QString& DialogDir() const { return FDialogDir; }
    // The first activation's work (reading the settings) has been done.
    bool FirstActivationDone() const { return !FFirstPass; }

    TCsvParamRec GetCsvParams() const;
    bool AnySelected() const;
    void LoadSettings();
    void SaveSettings();
    void RefreshAccountsGrid();

    // Rule A: Field map and Load follow the file name and the column choices.
    void CsvEntryChange();
    // Rule B: Import and the safebox button follow the list, the ticks and the login.
    void VMREntryChange();

    void sbtnCsvFileClick();
    // The rest of a file choice, for a file named on the command line or
    // dropped onto the window: a missing file fails, nothing changes.
    void OpenCsvFile(const QString& fileName);
    // The command line's file, opened once the settings have been read, so
    // that the file dialog then starts in its folder as after a choice.
    void OpenCsvFileAtStart(const QString& fileName);
    void btnLoadClick();
    // Main4CsvHeader.cpp: while no column is chosen, takes the columns from the
    // file's first line when that reads as a header, and starts at row 2.
    bool MapColumnsFromHeader();
    // Whether Load adds the cells of the columns no field takes to the note;
    // chosen in the field-map dialog.
    bool KeepOtherColumns() const { return FKeepOtherColumns; }
    // The field-map dialog; its settings come back into the controls on OK (Main4CsvFieldMap.cpp).
    void btnFieldMapClick();
    void btnCloseClick();
    // row 0 is the header, row r >= 1 shows account r - 1.
    void gridAccountsFixedCellClick(int column, int row);
    void gridAccountsKeyPress(QChar key);

    // Main4CsvImport.cpp: the safebox chooser, the import run and the TLS notice.
    void sbtnSafeboxesClick();
    void btnImportClick();
    void ImportAccounts();
    void ShowSslLibraryNotice();
    // Asks before a login would send the password over plain http to another
    // machine; true when it may go ahead. A yes holds for that URL text.
    bool ConfirmClearTextLogin();

    // The controls, named as in the window's design; the dialogs and the import
    // run read and fill them.
    QWidget* panKeePass = nullptr;
    QLabel* lblCsvFile = nullptr;
    QLineEdit* edtCsvFile = nullptr;
    QToolButton* sbtnCsvFile = nullptr;
    QLabel* labSeparator = nullptr;
    QComboBox* cbxSeparator = nullptr;
    QLabel* labCodePage = nullptr;
    QComboBox* cbxCodePage = nullptr;
    QGroupBox* gbRowsCoumns = nullptr;
    QLabel* labStartRow = nullptr;
    QLineEdit* edtStartRow = nullptr;
    QLabel* labEndRow = nullptr;
    QLineEdit* edtEndRow = nullptr;
    QLabel* labName = nullptr;
    QComboBox* cbxName = nullptr;
    QLabel* labDescription = nullptr;
    QComboBox* cbxDescription = nullptr;
    QLabel* labNote = nullptr;
    QComboBox* cbxNote = nullptr;
    QLabel* labTags = nullptr;
    QComboBox* cbxTags = nullptr;
    QLabel* labServerAddress = nullptr;
    QComboBox* cbxServerAddress = nullptr;
    QLabel* labLoginName = nullptr;
    QComboBox* cbxLoginName = nullptr;
    QLabel* labPassword = nullptr;
    QComboBox* cbxPassword = nullptr;
    QFrame* shpDivLine = nullptr;
    QWidget* panVaultmere = nullptr;
    QGroupBox* boxSafeBox = nullptr;
    QTableView* gridAccounts = nullptr;
    QLabel* labVmrUrl = nullptr;
    QLineEdit* edtVmrUrl = nullptr;
    QLabel* labVmrDomain = nullptr;
    QLineEdit* edtVmrDomain = nullptr;
    QLabel* labVmrUsername = nullptr;
    QLineEdit* edtVmrUsername = nullptr;
    QLabel* labVmrPswd = nullptr;
    QLineEdit* edtVmrPswd = nullptr;
    QLabel* labVmrAccessKey = nullptr;
    QLineEdit* edtVmrAccessKey = nullptr;
    QLabel* labSafeBox = nullptr;
    QLineEdit* edtSafeBox = nullptr;
    QToolButton* sbtnSafeboxes = nullptr;
    QPushButton* btnFieldMap = nullptr;
    QPushButton* btnLoad = nullptr;
    QPushButton* btnImport = nullptr;
    QPushButton* btnClose = nullptr;
    // Under the preview: the columns the last Load left behind; hidden when none.
    QLabel* labLeftOut = nullptr;
    // Below the preview: how many accounts are loaded and how many are ticked.
    QLabel* labCounts = nullptr;

    // The controls that Tab walks, in reading order.
    QList<QWidget*> TabChain() const;

protected:
    bool event(QEvent* event) override;
    // Esc that no control took for itself (an open list closes on its own) is Close.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Main4CsvDrop.cpp: a local file dropped onto the window is opened.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate();
    void FormActivate();
    void ApplicationEventsIdle();
    void panVaultmereResize();

    // Main4CsvLayout.cpp: the controls, their texts and their arrangement.
    void CreateControls();
    void SetTexts();
    void ArrangeControls();
    void SetUpGrid();
    void ConnectEvents();
    void SetUpDrops();
    void SetUpTabChain();
    // The design size, shrunk to the screen's free area, centred on it.
    void PlaceOnScreen();
    void UpdateCounts();
    void ScheduleCounts();

    // Main4CsvHeader.cpp.
    void SetUpLeftOutNotice();
    TRowRules LoadRules(const TCsvParamRec& params) const;
    void ShowLeftOut(const std::vector<int>& columns);

    QList<QComboBox*> ColumnChoices() const;
    void ScheduleIdle();

    QString FSettingsPath;
    TAccountList FAccounts;
    // The file and parameters FAccounts were loaded with: the run's failed rows are read from there again.
    QString FLoadedFile;
    TCsvParamRec FLoadedParams;
    TAccountsModel* FAccountsModel = nullptr;
    QString FDialogDir;
    QString FPendingCsvFile;
    bool FFirstPass = true;
    bool FFirstPassPending = false;
    bool FResizing = false;
    bool FIdleScheduled = false;
    bool FCountsScheduled = false;
    // The last CSV file chosen or loaded; Close stores it as "Dir".
    QString FLastCsvFile;
    // Set while an import run is in progress; the run's handlers then start nothing.
    bool FImporting = false;
    bool FKeepOtherColumns = false;

    // The entry last chosen in the safebox chooser, and the server and user it
    // was listed for: while the Target SafeBox field holds its text and the
    // login names the same account, the import goes to its id.
    std::optional<TSafeboxEntry> FChosenSafebox;
    QStringList FChosenFor;
    // The URL for which sending the password in clear was allowed.
    QString FClearTextAllowedFor;

    TSafeBoxList* FSafeBoxList = nullptr;
    TNoBoxWin* FNoBoxWin = nullptr;
    TExportingStatus* FExportingStatus = nullptr;
    TReportWin* FReportWin = nullptr;
};
