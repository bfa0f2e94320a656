/*
 * Drives the CSV import window through Qt Test, one fresh window per test, and checks what a user
 * would see and what reaches the settings file. Each test gets a temporary folder, a settings path
 * inside it and a window from CreateWindows. Cleanup fails the test if a message box was left
 * untaken or a top-level window survives. Message boxes and file dialogs run in test mode, so a
 * test queues answers with SetNextAnswer or SetNextFileName and reads the recorded boxes back with
 * TakeShown. Rule A sets the field map and load buttons from the file and column choices; rule B
 * sets the import and safebox buttons from accounts, login fields and the password column.
 */
#include "app/AccountsModel.h"
#include "app/Application.h"
#include "app/Main4Csv.h"
#include "app/Startup.h"
#include "core/ErrorText.h"
#include "dialogs/AdjustGrid.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "dialogs/StatusWin.h"
#include "model/Errors.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {
using Shown = MessageBox::Shown;

// Throws from its event handler, as a failing window handler would.
class Thrower : public QObject
{
public:
    // Text of the EFileError thrown when a user event arrives.
    QString message;

protected:
    // Only QEvent::User throws; every other event goes to the QObject default. The test expects
    // the throw to end up as an error box, not to escape sendEvent or the event loop.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw EFileError(message);
        return QObject::event(event);
    }
};

// A file that cannot be opened reads as an empty array, so a missing settings file and an empty
// one compare the same.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates, so each call replaces the whole file. A failed QVERIFY returns only from
// this helper, but the failure is still recorded against the running test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The entry is returned with its tick already set; ownership passes to the caller, who moves it
// into the window's account list.
std::unique_ptr<TKeePass2VmrEntry> Account(const QString& title, bool selected = true)
{
    auto account = std::make_unique<TKeePass2VmrEntry>(title);
    account->SetSelected(selected);
    return account;
}

// Returns a point in the header viewport 4 pixels right of the section's left edge, at half the
// header's height. sectionViewportPosition already takes horizontal scrolling into account, so a
// section starting at 30 gives x = 34.
QPoint HeaderCell(QTableView* grid, int column)
{
    const QHeaderView* header = grid->horizontalHeader();
    return {header->sectionViewportPosition(column) + 4, header->height() / 2};
}
} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUpCreatesTheWindowsInOrder();
    void controlsCarryTheirTexts_data();
    void controlsCarryTheirTexts();
    void ruleA_data();
    void ruleA();
    void ruleB_data();
    void ruleB();
    void passwordColumnChangeRunsOnlyRuleA();
    void burstOfResizesCostsOneFitting();
    void closeAsks_data();
    void closeAsks();
    void closingOtherwiseWritesNothing();
    void settingsAreReadAtFirstActivationOnly();
    void badStoredValuesAreIgnored();
    void savedSettingsKeepStoredValuesAndNoSecrets();
    void failedWriteKeepsTheWindowOpen();
    void fileChoice();
    void headerAndTickColumnClicks();
    void spaceTogglesTheCurrentRow();
    void loadFillsTheGridAndAShorterLoadReplacesIt();
    void failedLoadLeavesNothingLoaded();
    void errorHandlerShowsTheMessageAndGoesOn_data();
    void errorHandlerShowsTheMessageAndGoesOn();

private:
    // Raw pointer for convenience; the window is owned by FWindow.
    TMainWin4Csv* Window() const { return FWindow.get(); }
    void ShowAndActivate();
    QString CsvFile(const QString& name, const QByteArray& bytes);
    void AddAccounts(const QList<bool>& ticks);
    void FillLogin();

    // Holds the settings file and the test CSV files; it is deleted, with its contents, in cleanup
    // after the window.
    std::unique_ptr<QTemporaryDir> FDir;
    // Settings file path inside FDir; the file exists only once the window or a test writes it.
    QString FIni;
    std::unique_ptr<TMainWin4Csv> FWindow;
};

// The TakeShown call empties the record of any box shown earlier, so each test counts only its own
// boxes.
void MainWindowTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    FIni = FDir->filePath(QStringLiteral("csvtovmr.ini"));
    FWindow = CreateWindows(FIni);
    MessageBox::TakeShown();
}

// The window is destroyed before its folder. QTRY_VERIFY polls, so top-level widgets that the
// event loop deletes a little later still count as gone.
void MainWindowTest::cleanup()
{
    FWindow.reset();
    FDir.reset();
    QCOMPARE(MessageBox::TakeShown().size(), 0);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Waits for real activation because the window reads its settings at its first activation, and
// several tests depend on that.
void MainWindowTest::ShowAndActivate()
{
    Window()->show();
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
}

// Returns the full path of the written file.
QString MainWindowTest::CsvFile(const QString& name, const QByteArray& bytes)
{
    const QString path = FDir->filePath(name);
    WriteFile(path, bytes);
    return path;
}

// Titles run "1", "2", ... in order, so {false, true} adds "1" unticked and "2" ticked. New
// accounts are appended to any already present, and the grid shows them only after
// RefreshAccountsGrid.
void MainWindowTest::AddAccounts(const QList<bool>& ticks)
{
    int n = 0;
    for (bool tick : ticks)
        Window()->Accounts().push_back(Account(QString::number(++n), tick));
    Window()->RefreshAccountsGrid();
}

// A server address, password, access key and safebox: everything the import needs besides accounts.
void MainWindowTest::FillLogin()
{
    // Domain is not set here; tests that need rule B run again edit edtVmrDomain on their own.
    Window()->edtVmrUrl->setText(QStringLiteral("u"));
    Window()->edtVmrPswd->setText(QStringLiteral("p"));
    Window()->edtVmrAccessKey->setText(QStringLiteral("k"));
    Window()->edtSafeBox->setText(QStringLiteral("box"));
}

// children() keeps creation order, so the four windows found must be the dialogs in the order they
// are created.
void MainWindowTest::startUpCreatesTheWindowsInOrder()
{
    QList<QWidget*> windows;
    for (QObject* child : Window()->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->isWindow())
            windows.append(widget);
    QCOMPARE(windows.size(), 4);
    QCOMPARE(windows[0], Window()->SafeBoxList());
    QCOMPARE(windows[1], Window()->NoBoxWin());
    QCOMPARE(windows[2], Window()->ExportingStatus());
    QCOMPARE(windows[3], Window()->ReportWin());
    QVERIFY(qobject_cast<TSafeBoxList*>(windows[0]));
    QVERIFY(qobject_cast<TNoBoxWin*>(windows[1]));
    QVERIFY(qobject_cast<TExportingStatus*>(windows[2]));
    QVERIFY(qobject_cast<TReportWin*>(windows[3]));

    // Showing the main window must leave all four dialogs hidden.
    ShowAndActivate();
    for (QWidget* window : windows)
        QVERIFY(!window->isVisible());
    QCOMPARE(Window()->windowTitle(), QStringLiteral("CSV to Vaultmere Importer 2.92"));
    QCOMPARE(Window()->minimumSize(), QSize(700, 600));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("CSV to Vaultmere"));
    // QTRY because the list is filled after showing; item(1) requires at least two entries in the
    // list.
    QTRY_COMPARE(Window()->NoBoxWin()->lbSafeBoxes->item(1)->text(), QStringLiteral("   No safebox available"));

    // At start only the file button and Close can be used; the grid shows its
    // header and one empty row.
    QVERIFY(!Window()->btnFieldMap->isEnabled());
    QVERIFY(!Window()->btnLoad->isEnabled());
    QVERIFY(!Window()->btnImport->isEnabled());
    QVERIFY(!Window()->sbtnSafeboxes->isEnabled());
    QVERIFY(Window()->btnClose->isEnabled());
    // Even with no account the model keeps one empty row, and the tick column header starts as the
    // unticked mark.
    QCOMPARE(Window()->gridAccounts->model()->rowCount(), 1);
    QCOMPARE(Window()->gridAccounts->model()->headerData(0, Qt::Horizontal).toString(), kUntickedMark);

    // Enlarging the window grows the preview and keeps the login rows at the bottom.
    const int gridHeight = Window()->gridAccounts->height();
    // mapTo with a null point gives the edit's top-left corner in window coordinates, so this is
    // the distance from that edge down to the window's bottom.
    const int bottomGap = Window()->height() - Window()->edtSafeBox->mapTo(Window(), QPoint()).y();
    Window()->resize(900, 900);
    // QTRY waits for the layout to follow the resize before the heights are compared.
    QTRY_VERIFY(Window()->gridAccounts->height() > gridHeight);
    QCOMPARE(Window()->height() - Window()->edtSafeBox->mapTo(Window(), QPoint()).y(), bottomGap);
}

// Each row gives an object name, the text the control should show and its tooltip; an empty string
// means none is expected.
void MainWindowTest::controlsCarryTheirTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");

    const QString column = QStringLiteral("Enter column A-Z or empty line");
    // The window row names the main window itself, which findChild cannot return.
    QTest::newRow("window") << "MainWin4Csv" << QString() << "Imports accounts to Vaultmere";
    QTest::newRow("file label") << "lblCsvFile"
                                << "CSV file" << QString();
    QTest::newRow("file edit") << "edtCsvFile" << QString() << "Enter CSV filename to import";
    QTest::newRow("file button") << "sbtnCsvFile" << QString() << "Open CSV file";
    QTest::newRow("separator") << "labSeparator"
                               << "Field separator" << QString();
    QTest::newRow("separator list") << "cbxSeparator"
                                    << "  comma"
                                    << "Enter CSV field separator";
    QTest::newRow("encoding") << "labCodePage"
                              << "Encoding:" << QString();
    QTest::newRow("encoding list") << "cbxCodePage"
                                   << "  default"
                                   << "Select code page";
    QTest::newRow("group") << "gbRowsCoumns"
                           << " Rows/Columns " << QString();
    QTest::newRow("start row") << "labStartRow"
                               << "StartRow" << QString();
    QTest::newRow("start row edit") << "edtStartRow" << QString() << "Enter start row. Empty line means begin of file";
    QTest::newRow("end row") << "labEndRow"
                             << "End Row" << QString();
    QTest::newRow("end row edit") << "edtEndRow" << QString() << "Enter end row. Empty line means end of file";
    QTest::newRow("name") << "labName"
                          << "Name" << QString();
    QTest::newRow("description") << "labDescription"
                                 << "Description" << QString();
    QTest::newRow("note") << "labNote"
                          << "Note" << QString();
    QTest::newRow("tags") << "labTags"
                          << "Tags:" << QString();
    QTest::newRow("address") << "labServerAddress"
                             << "Addresss" << QString();
    QTest::newRow("login") << "labLoginName"
                           << "Login" << QString();
    QTest::newRow("password") << "labPassword"
                              << "\u25CF Password:" << QString();
    // The seven column lists share one tooltip and start on an entry with empty text.
    for (const char* name :
         {"cbxName", "cbxDescription", "cbxNote", "cbxTags", "cbxServerAddress", "cbxLoginName", "cbxPassword"})
        QTest::newRow(name) << name << QString() << column;
    QTest::newRow("preview") << "boxSafeBox"
                             << " Safebox preview " << QString();
    QTest::newRow("url") << "labVmrUrl"
                         << "VMR URL:" << QString();
    QTest::newRow("url edit") << "edtVmrUrl" << QString() << "Enter URL of Vaultmere";
    QTest::newRow("domain") << "labVmrDomain"
                            << "VMR domain:" << QString();
    QTest::newRow("domain edit") << "edtVmrDomain" << QString() << "Enter Vaultmere domain";
    QTest::newRow("user") << "labVmrUsername"
                          << "VMR username:" << QString();
    QTest::newRow("user edit") << "edtVmrUsername" << QString() << "Enter Vaultmere username";
    QTest::newRow("password label") << "labVmrPswd"
                                    << "VMR password:" << QString();
    QTest::newRow("password edit") << "edtVmrPswd" << QString() << "Enter Vaultmere password";
    QTest::newRow("key") << "labVmrAccessKey"
                         << "VMR access key:" << QString();
    QTest::newRow("key edit") << "edtVmrAccessKey" << QString() << "Enter Vaultmere access key";
    QTest::newRow("safebox") << "labSafeBox"
                             << "Target SafeBox:" << QString();
    QTest::newRow("safebox edit") << "edtSafeBox" << QString() << "Enter name of safebox";
    QTest::newRow("safebox button") << "sbtnSafeboxes" << QString() << "Select safebox from list";
    QTest::newRow("field map") << "btnFieldMap"
                               << "&Field map..."
                               << "Map columns to VMR fields";
    QTest::newRow("load") << "btnLoad"
                          << "&Load"
                          << "Load KeePass database";
    QTest::newRow("import") << "btnImport"
                            << "&Import"
                            << "Save tree to Vaultmere";
    QTest::newRow("close") << "btnClose"
                           << "&Close"
                           << "Close application";
}

void MainWindowTest::controlsCarryTheirTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, hint);

    // The window is compared by its own object name because findChild searches only its
    // descendants.
    QWidget* control = Window()->objectName() == name ? Window() : Window()->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(control->toolTip(), hint);
    // A control of none of the listed kinds leaves the shown text empty.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(control))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        shown = box->title();
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        shown = edit->text();
    else if (auto* list = qobject_cast<QComboBox*>(control))
        shown = list->currentText();
    QCOMPARE(shown, text);
}

// choice is the index set on the named column list before the file name is typed. The rows show
// that the field map button needs an existing file, not a folder, and the load button also needs a
// chosen column (Tags at 5 or Password at 26 are each enough). Import stays off throughout because
// no account exists.
void MainWindowTest::ruleA_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("fieldMap");
    QTest::addColumn<bool>("load");

    QTest::newRow("no file name") << ""
                                  << "cbxName" << 1 << false << false;
    QTest::newRow("missing file") << "missing.csv"
                                  << "cbxName" << 1 << false << false;
    QTest::newRow("a folder is no file") << "."
                                         << "cbxName" << 1 << false << false;
    QTest::newRow("file without a column") << "in.csv"
                                           << "cbxName" << 0 << true << false;
    QTest::newRow("file and only tags") << "in.csv"
                                        << "cbxTags" << 5 << true << true;
    QTest::newRow("file and only password") << "in.csv"
                                            << "cbxPassword" << 26 << true << true;
}

void MainWindowTest::ruleA()
{
    QFETCH(QString, file);
    QFETCH(QString, column);
    QFETCH(int, choice);
    QFETCH(bool, fieldMap);
    QFETCH(bool, load);

    // The file is written before typing, so the existence check sees it.
    CsvFile(QStringLiteral("in.csv"), "a,b\n");
    Window()->findChild<QComboBox*>(column)->setCurrentIndex(choice);
    // keyClicks types one character at a time, so rule A runs on each edit and only the final
    // state is compared. An empty name types nothing, and "." expands to the temporary folder
    // itself.
    QTest::keyClicks(Window()->edtCsvFile, file.isEmpty() ? file : FDir->filePath(file));
    QCOMPARE(Window()->btnFieldMap->isEnabled(), fieldMap);
    QCOMPARE(Window()->btnLoad->isEnabled(), load);
    QVERIFY(!Window()->btnImport->isEnabled());
}

// The rows show what rule B needs. Import needs at least one ticked account, a URL, a password, an
// access key, a safebox and a password column. The safebox button needs only the URL and the
// password. A blank space counts as entered text.
void MainWindowTest::ruleB_data()
{
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("safebox");
    QTest::addColumn<int>("passwordColumn");
    QTest::addColumn<bool>("import");
    QTest::addColumn<bool>("safeboxButton");

    const QList<bool> ticked{false, true};
    QTest::newRow("everything given") << ticked << "u"
                                      << "p"
                                      << "k"
                                      << "box" << 3 << true << true;
    QTest::newRow("blanks count as text") << ticked << " "
                                          << " "
                                          << " "
                                          << " " << 3 << true << true;
    QTest::newRow("no account") << QList<bool>{} << "u"
                                << "p"
                                << "k"
                                << "box" << 3 << false << true;
    QTest::newRow("nothing ticked") << QList<bool>{false, false} << "u"
                                    << "p"
                                    << "k"
                                    << "box" << 3 << false << true;
    QTest::newRow("no url") << ticked << ""
                            << "p"
                            << "k"
                            << "box" << 3 << false << false;
    QTest::newRow("no password") << ticked << "u"
                                 << ""
                                 << "k"
                                 << "box" << 3 << false << false;
    QTest::newRow("no access key") << ticked << "u"
                                   << "p"
                                   << ""
                                   << "box" << 3 << false << true;
    QTest::newRow("no safebox") << ticked << "u"
                                << "p"
                                << "k"
                                << "" << 3 << false << true;
    QTest::newRow("no password column") << ticked << "u"
                                        << "p"
                                        << "k"
                                        << "box" << 0 << false << true;
}

void MainWindowTest::ruleB()
{
    QFETCH(QList<bool>, ticks);
    QFETCH(QString, url);
    QFETCH(QString, password);
    QFETCH(QString, key);
    QFETCH(QString, safebox);
    QFETCH(int, passwordColumn);
    QFETCH(bool, import);
    QFETCH(bool, safeboxButton);

    // The password column is chosen before the edits, because rule B runs on the edits' changes
    // and a later combo change would not run it again.
    Window()->cbxPassword->setCurrentIndex(passwordColumn);
    AddAccounts(ticks);
    Window()->edtVmrUrl->setText(url);
    Window()->edtVmrPswd->setText(password);
    Window()->edtVmrAccessKey->setText(key);
    Window()->edtSafeBox->setText(safebox);
    QCOMPARE(Window()->btnImport->isEnabled(), import);
    QCOMPARE(Window()->sbtnSafeboxes->isEnabled(), safeboxButton);
}

// Shows that a password column change runs only rule A, so import follows the column only when
// something else runs rule B again.
void MainWindowTest::passwordColumnChangeRunsOnlyRuleA()
{
    AddAccounts({true});
    FillLogin();
    QVERIFY(!Window()->btnImport->isEnabled());

    // With the column set to 2 import stays off until the domain edit runs rule B, which then sees
    // the column.
    Window()->cbxPassword->setCurrentIndex(2);
    QVERIFY(!Window()->btnImport->isEnabled());
    Window()->edtVmrDomain->setText(QStringLiteral("d"));
    QVERIFY(Window()->btnImport->isEnabled());

    // Going back to column 0 leaves import on until the fixed-cell clicks run rule B, which then
    // sees no password column.
    Window()->cbxPassword->setCurrentIndex(0);
    QVERIFY(Window()->btnImport->isEnabled());
    Window()->gridAccountsFixedCellClick(0, 1);
    Window()->gridAccountsFixedCellClick(0, 1);
    QVERIFY(!Window()->btnImport->isEnabled());
}

// Checks that a burst of resizes results in a single column fitting, computed from the widths
// before the burst.
void MainWindowTest::burstOfResizesCostsOneFitting()
{
    ShowAndActivate();
    QTableView* grid = Window()->gridAccounts;
    QHeaderView* header = grid->horizontalHeader();
    // The domain default "System" shows that start-up settings were applied; processEvents then
    // flushes any layout work still pending.
    QTRY_COMPARE(Window()->edtVmrDomain->text(), QStringLiteral("System"));
    QCoreApplication::processEvents();

    // Snapshot of the geometry before the burst: one fixed column, two frame widths as border
    // allowance, and the style's scroll bar width.
    TGridGeometry before;
    for (int c = 0; c < header->count(); ++c)
        before.Widths.push_back(header->sectionSize(c));
    before.FixedCols = 1;
    before.BorderAllowance = 2 * grid->frameWidth();
    before.ScrollBarWidth = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);

    // Thirty resizes, from 710 to 1000 pixels wide in steps of 10.
    for (int width = 710; width <= 1000; width += 10)
        Window()->resize(width, 700);
    // A grid wider than 900 shows that the last resize has reached the layout; only then is the
    // outer width recorded.
    QTRY_COMPARE(grid->width() > 900, true);
    before.OuterWidth = grid->width();
    // Each fitting moves the columns (a widening leaves them past the edge), so
    // more than one fitting would end elsewhere.
    const std::vector<int> once = FitColumnWidths(before);
    // QTRY waits for the deferred fitting; every column must then match the single fitting
    // exactly.
    QTRY_COMPARE(header->sectionSize(6), once[6]);
    for (int c = 0; c < header->count(); ++c)
        QCOMPARE(header->sectionSize(c), once[c]);
    // After a short wait, no further fitting may have moved the columns.
    QTest::qWait(20);
    QCOMPARE(header->sectionSize(1), once[1]);
}

// Each row closes either with Esc in an edit or with the Close button, answering the confirmation
// with OK or Cancel.
void MainWindowTest::closeAsks_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("ok");

    QTest::newRow("Close, OK") << false << true;
    QTest::newRow("Close, Cancel") << false << false;
    QTest::newRow("Esc in an edit, OK") << true << true;
    QTest::newRow("Esc in an edit, Cancel") << true << false;
}

void MainWindowTest::closeAsks()
{
    QFETCH(bool, escape);
    QFETCH(bool, ok);

    ShowAndActivate();
    QTRY_COMPARE(Window()->edtVmrDomain->text(), QStringLiteral("System"));
    Window()->edtVmrUrl->setText(QStringLiteral("https://vmr.example/"));
    // The queued answer is taken by the confirmation box that closing shows.
    MessageBox::SetNextAnswer(ok ? QMessageBox::Ok : QMessageBox::Cancel);
    if (escape)
        QTest::keyClick(Window()->edtVmrUrl, Qt::Key_Escape);
    else
        QTest::mouseClick(Window()->btnClose, Qt::LeftButton);

    const QList<Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Confirmation);
    QCOMPARE(shown[0].text, QStringLiteral("Exit application?"));
    // OK hides the window; Cancel keeps it visible.
    QCOMPARE(Window()->isVisible(), !ok);
    // On OK the settings file holds exactly the separator index, the URL and the default domain.
    // On Cancel nothing is written, and ReadFile gives empty for the missing file.
    const QByteArray written = ReadFile(FIni);
    if (ok)
        QCOMPARE(written, QByteArray("[Csv File]\nField separator=0\n\n[Vaultmere]\nLogin URL=https://vmr.example/\n"
                                     "Domain=System\n"));
    else
        QVERIFY(written.isEmpty());
}

// A close() call that does not go through the Close button or Esc shows no confirmation and writes
// no settings file.
void MainWindowTest::closingOtherwiseWritesNothing()
{
    ShowAndActivate();
    QTRY_COMPARE(Window()->edtVmrDomain->text(), QStringLiteral("System"));
    QVERIFY(Window()->close());
    QVERIFY(!QFile::exists(FIni));
}

// Checks that the settings file is read at the first activation and never again.
void MainWindowTest::settingsAreReadAtFirstActivationOnly()
{
    // Written after the window was created but before it was shown, so the values must come from
    // the activation read.
    WriteFile(FIni, "[Csv File]\nField separator=2\nDir=/srv/exports/accounts.csv\n[Vaultmere]\n"
                    "Login URL=https://vmr.example/\nDomain=Corp\nUsername=ann\n");
    QCOMPARE(Window()->edtVmrUrl->text(), QString());
    ShowAndActivate();
    // Stored separator 2 selects the tab entry; Dir holds a file path, and its folder becomes
    // DialogDir.
    QTRY_COMPARE(Window()->cbxSeparator->currentText(), QStringLiteral("  tab"));
    QCOMPARE(Window()->DialogDir(), QStringLiteral("/srv/exports"));
    QCOMPARE(Window()->edtVmrUrl->text(), QStringLiteral("https://vmr.example/"));
    QCOMPARE(Window()->edtVmrDomain->text(), QStringLiteral("Corp"));
    QCOMPARE(Window()->edtVmrUsername->text(), QStringLiteral("ann"));
    // Password and access key are never taken from the file.
    QCOMPARE(Window()->edtVmrPswd->text(), QString());
    QCOMPARE(Window()->edtVmrAccessKey->text(), QString());
    // The edits' change events ran rule B.
    QVERIFY(!Window()->sbtnSafeboxes->isEnabled());
    Window()->edtVmrPswd->setText(QStringLiteral("p"));
    QVERIFY(Window()->sbtnSafeboxes->isEnabled());

    // Rewriting the file and switching activation away and back must not reload it; qWait(0) and
    // processEvents let any queued activation handling run first.
    WriteFile(FIni, "[Vaultmere]\nUsername=bob\n");
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    Window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Window()));
    QTest::qWait(0);
    QCoreApplication::processEvents();
    QCOMPARE(Window()->edtVmrUsername->text(), QStringLiteral("ann"));
}

// Each value is rejected as a separator: out of range (3, -1), a name instead of a number, or a
// malformed hex number. The list then stays at index 0. An empty Domain gives an empty edit
// instead of "System", and a missing Dir falls back to the application folder.
void MainWindowTest::badStoredValuesAreIgnored()
{
    for (const QByteArray& value : {QByteArray("3"), QByteArray("-1"), QByteArray("tab"), QByteArray("0x1G")}) {
        // Each pass replaces FWindow, destroying the previous window, so each window reads its
        // settings at its own first activation.
        FWindow = CreateWindows(FIni);
        WriteFile(FIni, "[Csv File]\nField separator=" + value + "\n[Vaultmere]\nDomain=\n");
        ShowAndActivate();
        QTRY_COMPARE(Window()->DialogDir(), QCoreApplication::applicationDirPath());
        QCOMPARE(Window()->cbxSeparator->currentIndex(), 0);
        QCOMPARE(Window()->edtVmrDomain->text(), QString());
    }
}

// The comment line, the unknown [Mine] section and stored values all survive a save. The cleared
// URL does not replace the stored one, and the new username is added. Password, key, safebox, file
// name, start row, code page and column choices are not written. The separator index goes into a
// [Csv File] section appended at the end.
void MainWindowTest::savedSettingsKeepStoredValuesAndNoSecrets()
{
    WriteFile(FIni, "; kept\n[Vaultmere]\nLogin URL=https://stored/\nDomain=Corp\n[Mine]\nx=1\n");
    ShowAndActivate();
    QTRY_COMPARE(Window()->edtVmrUrl->text(), QStringLiteral("https://stored/"));
    Window()->edtVmrUrl->clear();
    Window()->edtVmrUsername->setText(QStringLiteral("joe"));
    Window()->edtVmrPswd->setText(QStringLiteral("pass-secret"));
    Window()->edtVmrAccessKey->setText(QStringLiteral("key-secret"));
    Window()->edtSafeBox->setText(QStringLiteral("box-name"));
    Window()->edtCsvFile->setText(QStringLiteral("/tmp/file-name.csv"));
    Window()->edtStartRow->setText(QStringLiteral("4"));
    Window()->cbxSeparator->setCurrentIndex(1);
    Window()->cbxCodePage->setCurrentIndex(2);
    Window()->cbxName->setCurrentIndex(3);
    Window()->SaveSettings();

    QCOMPARE(ReadFile(FIni), QByteArray("; kept\n[Vaultmere]\nLogin URL=https://stored/\nDomain=Corp\nUsername=joe\n"
                                        "[Mine]\nx=1\n\n[Csv File]\nField separator=1\n"));
}

// The settings path is the temporary folder itself, so writing it fails.
void MainWindowTest::failedWriteKeepsTheWindowOpen()
{
    FWindow = CreateWindows(FDir->path());
    ShowAndActivate();
    QTRY_COMPARE(Window()->edtVmrDomain->text(), QStringLiteral("System"));
    // Two answers are queued: the first for the exit confirmation, the second for the write error
    // box.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(Window()->btnClose, Qt::LeftButton);

    const QList<Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[1].caption, QStringLiteral("CSV to Vaultmere"));
    QCOMPARE(shown[1].text, QStringLiteral("Unable to write to %1.").arg(FDir->path()));
    // A failed write keeps the window open after the confirmed close.
    QVERIFY(Window()->isVisible());
}

void MainWindowTest::fileChoice()
{
    const QString chosen = CsvFile(QStringLiteral("chosen.csv"), "a\n");
    ShowAndActivate();
    QTRY_COMPARE(Window()->DialogDir(), QCoreApplication::applicationDirPath());

    // An empty name acts as a cancelled dialog and leaves the edit empty.
    FileDialog::SetNextFileName(QString());
    QTest::mouseClick(Window()->sbtnCsvFile, Qt::LeftButton);
    QCOMPARE(Window()->edtCsvFile->text(), QString());

    FileDialog::SetNextFileName(chosen);
    QTest::mouseClick(Window()->sbtnCsvFile, Qt::LeftButton);
    // The dialog opens in the current DialogDir; after a successful choice DialogDir becomes the
    // chosen file's folder.
    QCOMPARE(FileDialog::LastDirectory(), QCoreApplication::applicationDirPath());
    QCOMPARE(Window()->edtCsvFile->text(), chosen);
    QCOMPARE(Window()->DialogDir(), FDir->path());
    QVERIFY(Window()->btnFieldMap->isEnabled());

    // A missing file and a folder are both refused with the same box, and the edit keeps the
    // earlier choice.
    for (const QString& missing : {FDir->filePath(QStringLiteral("gone.csv")), FDir->path()}) {
        FileDialog::SetNextFileName(missing);
        QTest::mouseClick(Window()->sbtnCsvFile, Qt::LeftButton);
        const QList<Shown> shown = MessageBox::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, QStringLiteral("File does not exist."));
        QCOMPARE(Window()->edtCsvFile->text(), chosen);
    }
}

void MainWindowTest::headerAndTickColumnClicks()
{
    ShowAndActivate();
    QTableView* grid = Window()->gridAccounts;
    QAbstractItemModel* model = grid->model();
    QWidget* header = grid->horizontalHeader()->viewport();

    // With no account, clicks change nothing but the header's own mark.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(0, 0)).center());
    QCOMPARE(model->data(model->index(0, 0)).toString(), QString());

    AddAccounts({true, true, true});
    FillLogin();
    // The password column plus RefreshAccountsGrid bring import on before any ticking.
    Window()->cbxPassword->setCurrentIndex(1);
    Window()->RefreshAccountsGrid();
    QVERIFY(Window()->btnImport->isEnabled());

    // Unticking one of three accounts leaves the header mark ticked.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(1, 0)).center());
    QCOMPARE(model->data(model->index(1, 0)).toString(), kUntickedMark);
    QVERIFY(!Window()->Accounts()[1]->Selected());
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), kTickedMark);
    // A click on a text cell is no tick click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(0, 2)).center());
    QVERIFY(Window()->Accounts()[0]->Selected());

    // A header click on the tick column while the header shows ticked unticks every row and turns
    // import off.
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCell(grid, 0));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), kUntickedMark);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->data(model->index(row, 0)).toString(), kUntickedMark);
    QVERIFY(!Window()->btnImport->isEnabled());

    // A click on another header column changes no ticks.
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCell(grid, 3));
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), kUntickedMark);
    QVERIFY(!Window()->AnySelected());

    // With the header unticked, the same click ticks every account again and import comes back.
    QTest::mouseClick(header, Qt::LeftButton, {}, HeaderCell(grid, 0));
    QVERIFY(Window()->Accounts()[0]->Selected() && Window()->Accounts()[1]->Selected());
    QVERIFY(Window()->btnImport->isEnabled());
}

void MainWindowTest::spaceTogglesTheCurrentRow()
{
    ShowAndActivate();
    QTableView* grid = Window()->gridAccounts;
    // Space on the empty row changes nothing.
    QTest::keyClick(grid, Qt::Key_Space);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QString());

    AddAccounts({true, true, true});
    FillLogin();
    Window()->cbxPassword->setCurrentIndex(1);
    // After these fixed-cell clicks the test expects import on, so at least one account is ticked
    // and rule B has run.
    Window()->gridAccountsFixedCellClick(0, 0);
    Window()->gridAccountsFixedCellClick(0, 0);
    Window()->gridAccountsFixedCellClick(0, 1);
    Window()->gridAccountsFixedCellClick(0, 3);
    QVERIFY(Window()->btnImport->isEnabled());

    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 1));
    // Space toggles only the current row's account, keeps the current row and runs rule B.
    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(!Window()->Accounts()[1]->Selected());
    QCOMPARE(grid->currentIndex().row(), 1);
    QVERIFY(!Window()->btnImport->isEnabled());

    // Keys other than space leave the tick alone.
    QTest::keyClick(grid, Qt::Key_X);
    QVERIFY(!Window()->Accounts()[1]->Selected());
    QTest::keyClick(grid, Qt::Key_Space);
    QVERIFY(Window()->Accounts()[1]->Selected());
    QVERIFY(Window()->btnImport->isEnabled());
}

void MainWindowTest::loadFillsTheGridAndAShorterLoadReplacesIt()
{
    // Three lines of name, login and password; the second file has a single line.
    const QString first = CsvFile(QStringLiteral("first.csv"), "Mail,joe,pw1\nBank,ann,pw2\nForum,bob,\n");
    const QString second = CsvFile(QStringLiteral("second.csv"), "Only,zoe,pw\n");
    ShowAndActivate();
    // Name from CSV column 1 and login from column 2; no file name has been typed yet.
    Window()->cbxName->setCurrentIndex(1);
    Window()->cbxLoginName->setCurrentIndex(2);
    Window()->edtCsvFile->setText(first);
    QVERIFY(Window()->btnLoad->isEnabled());

    // Loading ticks every account and the header. Cells carry a leading space, and the login
    // appears in grid column 6. Focus moves to the grid.
    QTest::mouseClick(Window()->btnLoad, Qt::LeftButton);
    QAbstractItemModel* model = Window()->gridAccounts->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), kTickedMark);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model->data(model->index(row, 0)).toString(), kTickedMark);
    QCOMPARE(model->data(model->index(1, 1)).toString(), QStringLiteral(" Bank"));
    QCOMPARE(model->data(model->index(1, 6)).toString(), QStringLiteral(" ann"));
    QVERIFY(Window()->gridAccounts->hasFocus());

    // A second, shorter load replaces the accounts and rows instead of adding to them, and shows
    // no box.
    Window()->edtCsvFile->setText(second);
    QTest::mouseClick(Window()->btnLoad, Qt::LeftButton);
    QCOMPARE(Window()->Accounts().size(), size_t(1));
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->data(model->index(0, 1)).toString(), QStringLiteral(" Only"));
    QCOMPARE(MessageBox::TakeShown().size(), 0);
}

void MainWindowTest::failedLoadLeavesNothingLoaded()
{
    const QString good = CsvFile(QStringLiteral("good.csv"), "a,1\nb,2\n");
    const QString broken = CsvFile(QStringLiteral("broken.csv"), "c,3\nd,4\n\"e\"x,5\nf,6\n");
    ShowAndActivate();
    Window()->cbxName->setCurrentIndex(1);
    Window()->cbxPassword->setCurrentIndex(2);
    FillLogin();
    Window()->edtCsvFile->setText(good);
    QTest::mouseClick(Window()->btnLoad, Qt::LeftButton);
    // The good load brings import on, so the later failed load must undo that.
    QVERIFY(Window()->btnImport->isEnabled());

    Window()->edtCsvFile->setText(broken);
    QTest::mouseClick(Window()->btnLoad, Qt::LeftButton);
    const QList<Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    // The expected text is ErrorBoxText applied to a fixed message, followed by CRLF and the line
    // detail from the parser.
    QCOMPARE(shown[0].text, ErrorBoxText(QStringLiteral(
                                "Soubor se nepoda\u0159ilo p\u0159e\u010D\u00EDst. Zkontrolujte nastaven\u00ED "
                                "odd\u011Blova\u010De pol\u00ED.\r\nLine 3: text after a closing quote.")));
    // A failed load clears the accounts of the earlier good load and returns the grid to one empty
    // row.
    QVERIFY(Window()->Accounts().empty());
    QCOMPARE(Window()->gridAccounts->model()->rowCount(), 1);
    QCOMPARE(Window()->gridAccounts->model()->data(Window()->gridAccounts->model()->index(0, 1)).toString(), QString());
    QVERIFY(!Window()->btnImport->isEnabled());
    // Running rule B again through the domain edit still finds no account.
    Window()->edtVmrDomain->setText(QStringLiteral("d"));
    QVERIFY(!Window()->btnImport->isEnabled());
}

// A full stop is added after a letter but not after "." or "-", and an empty message stays empty.
void MainWindowTest::errorHandlerShowsTheMessageAndGoesOn_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("full stop added") << "Connection refused"
                                     << "Connection refused.";
    QTest::newRow("full stop kept") << "File does not exist."
                                    << "File does not exist.";
    QTest::newRow("ends below the stop") << "Try again -"
                                         << "Try again -";
    QTest::newRow("empty") << ""
                           << "";
}

void MainWindowTest::errorHandlerShowsTheMessageAndGoesOn()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);

    Thrower thrower;
    thrower.message = message;
    // sendEvent dispatches at once and postEvent goes through the event loop; each route must show
    // its own box, so two are expected.
    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &sent);
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    const QList<Shown> boxes = MessageBox::TakeShown();
    QCOMPARE(boxes.size(), 2);
    for (const Shown& box : boxes) {
        QCOMPARE(box.kind, MessageBox::Kind::Error);
        QCOMPARE(box.caption, QStringLiteral("CSV to Vaultmere"));
        QCOMPARE(box.text, shown);
    }
}

int main(int argc, char** argv)
{
    // The application object must exist before any widget is made. Test mode records boxes and
    // dialogs instead of blocking on them.
    TApplication app(argc, argv);
    MessageBox::SetTestMode(true);
    FileDialog::SetTestMode(true);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
