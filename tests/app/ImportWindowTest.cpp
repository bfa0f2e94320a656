/*
 * Drives the CSV importer's main window end to end against a local development server, checking
 * what the user sees and what the server stores. Each test builds its own server fixture and
 * window set and calls Prepare to load the three-account CSV and log in with the target
 * "Personal". It then queues answers with MessageBox::SetNextAnswer and dialog handlers with
 * WhenShown or WhenReady before clicking a button, because the click returns only after the run
 * has finished and has let events through. Afterwards the test reads back the styled report text,
 * the ticked titles, the grid marks and the names stored on the server. init and cleanup save and
 * restore the process-wide transfer options and the TLS override, so a test that shortens
 * time-outs or hides TLS does not affect the next one.
 */
#include "app/AccountsModel.h"
#include "app/Main4Csv.h"
#include "core/IniFile.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "dialogs/StatusWin.h"
#include "server/TlsSupport.h"
#include "server/TransferOptions.h"
#include "tests/core/ImportRunSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/DevServerFixture.h"
#include "tests/support/SilentServer.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <map>

namespace {
// Each row holds a title, a short field and a password. The titles include a space and a hyphen so
// that report alignment and name matching are exercised with more than plain words.
const QByteArray kCsv = "Alpha,al,csv-pw-1111\n"
                        "Bravo Six,bs,csv-pw-2222\n"
                        "Charlie-Thirteen,ct,csv-pw-3333\n";
// kTitles and kCsvPasswords repeat the first and third columns of kCsv in row order. Tests compare
// ticked titles and stored names against kTitles, so all three must be changed together.
const QStringList kTitles = {QStringLiteral("Alpha"), QStringLiteral("Bravo Six"), QStringLiteral("Charlie-Thirteen")};
const QStringList kCsvPasswords = {QStringLiteral("csv-pw-1111"), QStringLiteral("csv-pw-2222"),
                                   QStringLiteral("csv-pw-3333")};

// Every string that no window text and no file written during a test may contain.
QStringList Secrets()
{
    return kSecrets + kCsvPasswords;
}

// The report's lines with their styles marked: <b>, <i> and <u> around runs of
// bold, italic and underlined text.
QStringList StyledLines(const QTextDocument* document)
{
    // One entry per text block, so each report paragraph becomes one list element and an empty
    // paragraph becomes an empty string.
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString line;
        QString open;
        // Each fragment is a run with one character format. A tag is written only when the
        // combined style changes, so neighbouring fragments with the same style merge into one
        // run, for example "<b>OK:\t\t3</b>".
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            QString tag;
            // Using >= counts any weight heavier than Bold as bold as well.
            if (format.fontWeight() >= QFont::Bold)
                tag += u'b';
            if (format.fontItalic())
                tag += u'i';
            if (format.fontUnderline())
                tag += u'u';
            // Styles are never nested. Going from bold to bold italic closes "</b>" and opens
            // "<bi>", and the letters always appear in the order b, i, u.
            if (tag != open) {
                if (!open.isEmpty())
                    line += QStringLiteral("</%1>").arg(open);
                if (!tag.isEmpty())
                    line += QStringLiteral("<%1>").arg(tag);
                open = tag;
            }
            line += it.fragment().text();
        }
        // Closes a run still open at the end of the block, so every line is balanced on its own.
        if (!open.isEmpty())
            line += QStringLiteral("</%1>").arg(open);
        lines << line;
    }
    return lines;
}

// The first seven lines of every report. Header("Personal", 3, 0) gives "Imported to
// <b>Personal</b>", "", "<b>OK:\t\t3</b>", "<b>Errors:\t0</b>", "", "<u>Details:</u>", "". Tests
// append the detail lines after these.
QStringList Header(const QString& box, int ok, int errors)
{
    return {QStringLiteral("Imported to <b>%1</b>").arg(box), QString(), QStringLiteral("<b>OK:\t\t%1</b>").arg(ok),
            QStringLiteral("<b>Errors:\t%1</b>").arg(errors), QString(), QStringLiteral("<u>Details:</u>"), QString()};
}

// The display text of column 0 for each row, compared against kTickedMark or kUntickedMark.
QStringList GridMarks(const TMainWin4Csv& main)
{
    QStringList marks;
    const TAccountsModel* model = main.AccountsModel();
    for (int r = 0; r < model->rowCount(); ++r)
        marks << model->data(model->index(r, 0)).toString();
    return marks;
}

// TakeShown drains the record of message boxes. Each call therefore sees only the boxes shown
// since the previous take, in the order they appeared.
QStringList ShownMessages()
{
    QStringList texts;
    for (const MessageBox::Shown& shown : MessageBox::TakeShown())
        texts << shown.text;
    return texts;
}

// The main window's controls that an import run holds still, with whether each is enabled.
QList<bool> LockableStates(const TMainWin4Csv& main)
{
    // The order of this list is fixed, so a snapshot taken before a run can be compared element by
    // element with one taken after it.
    return {main.panKeePass->isEnabled(), main.panVaultmere->isEnabled(), main.gridAccounts->isEnabled(),
            main.btnFieldMap->isEnabled(), main.btnLoad->isEnabled(),     main.btnImport->isEnabled(),
            main.btnClose->isEnabled(),    main.sbtnSafeboxes->isEnabled()};
}

// Imports send one account at a time, in list order.
void UseOneSession(TWindowsUnderTest& windows)
{
    // The file lies in the test's own directory, so the setting reaches only this test's windows.
    TIniFile ini(windows.dir.filePath(QStringLiteral("csvtovmr.ini")));
    ini.WriteString(QStringLiteral("Vaultmere"), QStringLiteral("Sessions"), QStringLiteral("1"));
    // Writes the change to disk before the import is started.
    ini.UpdateFile();
}

// Runs act at the first event let through once ready() holds.
void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> act)
{
    // Parenting the timer to context means it is destroyed with context even if ready never holds.
    // An interval of 0 polls ready on every pass of the event loop.
    auto* timer = new QTimer(context);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ready = std::move(ready), act = std::move(act)] {
        if (!ready())
            return;
        // The timer is stopped and scheduled for deletion before act runs. If act opens a nested
        // event loop, the timer cannot fire again, so act runs at most once.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start();
}

// Closes the report as soon as it is shown.
void CloseReportWhenShown(TMainWin4Csv& main, int* shownCount = nullptr)
{
    // Clicking OK from the handler lets the report close. The import click can then return, and
    // shownCount tells how many reports appeared.
    TReportWin* report = main.ReportWin();
    WhenShown(report, [report, shownCount] {
        if (shownCount)
            ++*shownCount;
        report->btnOK->click();
    });
}
} // namespace

// Qt Test case for the import window. Each private slot is one test, and each slot ending in _data
// supplies the rows for the test of the same name. FSavedOptions keeps the transfer options that
// were current before each test.
class ImportWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void confirmation_data();
    void confirmation();
    void failedRunThenSecondRun();
    void abort_data();
    void abort();
    void windowHeldStillDuringRun();
    void loginFailure_data();
    void loginFailure();
    void silentServer();
    void silentServerCancelAndAbort_data();
    void silentServerCancelAndAbort();
    void equalLabelsGoToTheChosenSafebox();
    void listingFailures_data();
    void listingFailures();
    void plainHttpIsAskedFirst_data();
    void plainHttpIsAskedFirst();

private:
    // Loads the three accounts and logs in to the server, target "Personal".
    void Prepare(TWindowsUnderTest& windows, const DevServerFixture& server);

    // Copy taken in init and written back in cleanup, because tests change the shared
    // DefaultTransferOptions() in place.
    TTransferOptions FSavedOptions;
};

void ImportWindowTest::init()
{
    FSavedOptions = DefaultTransferOptions();
}

void ImportWindowTest::cleanup()
{
    DefaultTransferOptions() = FSavedOptions;
    // An empty function removes any TLS-availability override, such as the one loginFailure sets.
    OverrideTlsAvailability({});
}

void ImportWindowTest::Prepare(TWindowsUnderTest& windows, const DevServerFixture& server)
{
    QVERIFY(QTest::qWaitForWindowExposed(windows.main.get()));
    // Handles pending show and layout events before the CSV is loaded into the exposed window.
    QCoreApplication::processEvents();
    QVERIFY(windows.LoadCsv(kCsv));
    QCOMPARE(windows.main->Accounts().size(), std::size_t(3));
    windows.LogIn(server);
    windows.main->edtSafeBox->setText(QStringLiteral("Personal"));
    QVERIFY(windows.main->btnImport->isEnabled());
    // Discards messages raised while loading and logging in, so each test's ShownMessages sees
    // only its own.
    MessageBox::TakeShown();
}

void ImportWindowTest::confirmation_data()
{
    // yes is the answer given to the import confirmation.
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes imports every ticked account") << true;
    QTest::newRow("No leaves everything as it was") << false;
}

void ImportWindowTest::confirmation()
{
    QFETCH(bool, yes);
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    // Captured so the test can check that the run leaves the header check box as it was.
    const bool headerTicked = main.AccountsModel()->HeaderTicked();
    const QList<bool> before = LockableStates(main);

    int reportsShown = 0;
    CloseReportWhenShown(main, &reportsShown);
    // Answers the confirmation that the Import click asks first.
    MessageBox::SetNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    main.btnImport->click();

    // Exactly one message box appears, the confirmation. A successful run raises nothing else.
    QCOMPARE(ShownMessages(), QStringList{QStringLiteral("Import accounts to \"Personal\" safebox?")});
    QCOMPARE(reportsShown, yes ? 1 : 0);
    if (yes) {
        // A clean run is the header with 3 OK and 0 errors, followed by one empty line and no
        // detail lines.
        QCOMPARE(StyledLines(main.ReportWin()->memReport->document()), Header(QStringLiteral("Personal"), 3, 0) << QString());
        QCOMPARE(TickedTitles(main.Accounts()), QStringList());
        // Imported accounts are unticked both in the account list and in the grid's first column.
        QCOMPARE(GridMarks(main), QStringList(3, kUntickedMark));
        // Each title is stored exactly once, so no account was sent twice.
        QCOMPARE(StoredNames(server), (std::map<QString, int>{{kTitles[0], 1}, {kTitles[1], 1}, {kTitles[2], 1}}));
    } else {
        // Answering No never fills the report.
        QCOMPARE(main.ReportWin()->memReport->toPlainText(), QString());
        QCOMPARE(TickedTitles(main.Accounts()), kTitles);
        QVERIFY(StoredNames(server).empty());
    }
    QCOMPARE(main.AccountsModel()->HeaderTicked(), headerTicked);
    // The run gives back every control as it found it; Import keeps its state
    // even though nothing is ticked any more.
    QCOMPARE(LockableStates(main), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!main.ExportingStatus()->isVisible());
    // The status window's counters are back at 0 after the run.
    QCOMPARE(main.ExportingStatus()->stOK->text(), QStringLiteral("0"));
    QCOMPARE(main.ExportingStatus()->stError->text(), QStringLiteral("0"));
    QVERIFY(StrayWindows(&main).isEmpty());
}

// Every creation refused: each account is a report line and stays ticked; a
// second run against the healed server creates each exactly once. The
// passwords of the login and of the CSV show up nowhere.
void ImportWindowTest::failedRunThenSecondRun()
{
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    vmrdev::TFaultSettings faults;
    // Every account creation in box 1 gets a 500 reply with that body.
    faults.cannedReplies["POST /safe/boxes/1/records/account"] = {500, {}, "err,Refused by the test"};
    server.setFaults(faults);

    QStringList firstReport;
    const QString failedRows = windows.dir.filePath(QStringLiteral("failed.csv"));
    // In test mode the save dialog hands back failedRows instead of asking the user.
    FileDialog::SetTestMode(true);
    FileDialog::SetNextFileName(failedRows);
    WhenShown(main.ReportWin(), [&] {
        firstReport = StyledLines(main.ReportWin()->memReport->document());
        QVERIFY(!MentionsAny(ShownTexts(), Secrets()));
        // Ctrl+S is sent to a widget inside the report, so the shortcut has to work from the
        // report window.
        QTest::keyClick(main.ReportWin()->btnOK, Qt::Key_S, Qt::ControlModifier);
        main.ReportWin()->btnOK->click();
    });
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    main.btnImport->click();

    // 11 lines: 7 header lines, one line per failed account, and a trailing empty line.
    QCOMPARE(firstReport.size(), 11);
    QCOMPARE(firstReport.mid(0, 7), Header(QStringLiteral("Personal"), 0, 3));
    // These prefixes fix the tab padding after each title and where the italic run starts on each
    // line.
    const QStringList names = {QStringLiteral("Alpha:\t\t\t<i>"), QStringLiteral("<i>Bravo Six:\t\t"),
                               QStringLiteral("<i>Charlie-Thirteen:\t")};
    for (int i = 0; i < 3; ++i) {
        const QString& line = firstReport[7 + i];
        QVERIFY2(line.startsWith(names[i]) && line.endsWith(QStringLiteral("</i>")), qPrintable(line));
        // The 4 is the length of "</i>". The line must therefore hold at least one character of
        // reason beyond the prefix and the closing tag.
        QVERIFY2(line.size() > names[i].size() + 4, qPrintable(line));
    }
    QCOMPARE(firstReport.last(), QString());
    // Ctrl+S in the report saved the failed records, read again from the loaded file.
    QCOMPARE(FileDialog::LastProposedName(), windows.dir.filePath(QStringLiteral("accounts-failed.csv")));
    QFile saved(failedRows);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // All three rows failed, so the saved file equals the loaded CSV byte for byte.
    QCOMPARE(saved.readAll(), kCsv);
    saved.close();
    // Both files must exist, since remove returns false otherwise. Removing them keeps the CSV
    // passwords out of the directory scan at the end of the test.
    QVERIFY(saved.remove() && QFile::remove(windows.dir.filePath(QStringLiteral("failed.reasons.txt"))));
    QCOMPARE(TickedTitles(main.Accounts()), kTitles);
    // A failed account keeps its tick, so a second run picks it up again.
    QCOMPARE(GridMarks(main), QStringList(3, kTickedMark));
    QVERIFY(StoredNames(server).empty());

    // Clears the canned replies, so the second run reaches the real handler.
    server.setFaults({});
    CloseReportWhenShown(main);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    main.btnImport->click();

    QCOMPARE(StyledLines(main.ReportWin()->memReport->document()), Header(QStringLiteral("Personal"), 3, 0) << QString());
    QCOMPARE(TickedTitles(main.Accounts()), QStringList());
    QCOMPARE(StoredNames(server), (std::map<QString, int>{{kTitles[0], 1}, {kTitles[1], 1}, {kTitles[2], 1}}));

    QVERIFY(!MentionsAny(ShownTexts(), Secrets()));
    // Writes the settings to disk so the scan below covers them.
    main.SaveSettings();
    for (const QString& name : QDir(windows.dir.path()).entryList(QDir::Files)) {
        // The loaded CSV is skipped because it holds the passwords by design.
        if (name == QStringLiteral("accounts.csv"))
            continue;
        QFile file(windows.dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!MentionsAny({QString::fromUtf8(file.readAll())}, Secrets()), qPrintable(name));
    }
}

void ImportWindowTest::abort_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes starts no new account") << true;
    QTest::newRow("No goes on") << false;
}

// Abort pressed once the first account is done: on Yes nothing new starts.
void ImportWindowTest::abort()
{
    QFETCH(bool, yes);
    // Logins slow enough that each account's result is shown before the next but one is sent.
    vmrdev::TServerOptions options;
    // Each login takes at least 40 ms, which leaves time to press Abort after the first account
    // before the third is sent.
    options.loginCost = std::chrono::milliseconds(40);
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    TExportingStatus* status = main.ExportingStatus();

    // One session makes accounts go one at a time in list order, so "first account done" has a
    // single meaning.
    UseOneSession(windows);

    bool statusShown = false;
    bool onTop = false;
    QString accountLine;
    // Ready once the status line names the first title, the moment the first account is being
    // handled.
    WhenReady(status, [status] { return status->stAccount->text().endsWith(kTitles[0]); }, [&] {
        statusShown = status->isVisible();
        onTop = status->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        accountLine = status->stAccount->text();
        QTest::mouseClick(status->btnAbort, Qt::LeftButton);
    });
    CloseReportWhenShown(main);
    // Answers are used in queue order: first the import confirmation, then the abort question.
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    MessageBox::SetNextAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
    main.btnImport->click();

    QVERIFY(statusShown);
    QVERIFY(onTop);
    // The status line has the form "<n> of <total>: <title>".
    QCOMPARE(accountLine, QStringLiteral("1 of 3: ") + kTitles[0]);
    QCOMPARE(ShownMessages(), (QStringList{QStringLiteral("Import accounts to \"Personal\" safebox?"),
                                          QStringLiteral("Dow you want to abort the import?")}));
    const QStringList report = StyledLines(main.ReportWin()->memReport->document());
    if (yes) {
        // The second account may have been sent already; then it counts. The third never starts.
        const auto stored = StoredNames(server);
        // The OK count equals the number of stored accounts, 1 or 2, followed by a blank line, the
        // bold break marker and a trailing blank line.
        QCOMPARE(report, Header(QStringLiteral("Personal"), int(stored.size()), 0)
                             << QString() << QStringLiteral("<b>**** Broken by user ****</b>") << QString());
        QCOMPARE(stored.count(kTitles[0]), std::size_t(1));
        QCOMPARE(stored.count(kTitles[2]), std::size_t(0));
        // The second account stays ticked exactly when it was not stored.
        QCOMPARE(TickedTitles(main.Accounts()).contains(kTitles[1]), stored.count(kTitles[1]) == 0);
        QVERIFY(TickedTitles(main.Accounts()).contains(kTitles[2]));
    } else {
        QCOMPARE(report, Header(QStringLiteral("Personal"), 3, 0) << QString());
        QCOMPARE(TickedTitles(main.Accounts()), QStringList());
    }
    // The Aborted flag is cleared once the run ends, so the next run starts unaborted.
    QVERIFY(!status->Aborted);
    QVERIFY(!status->isVisible());
}

// While the run lets events through, the main window's buttons, shortcuts and
// close box start nothing.
void ImportWindowTest::windowHeldStillDuringRun()
{
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    const QList<bool> before = LockableStates(main);
    // Kept to check later that the account list was not reloaded during the run.
    const TKeePass2VmrEntry* firstAccount = main.Accounts().front().get();

    // Outside a run, Esc asks whether to leave.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    // Cancel keeps the window open after the question.
    QTest::keyClick(main.gridAccounts, Qt::Key_Escape);
    QCOMPARE(ShownMessages(), QStringList{QStringLiteral("Exit application?")});

    QList<bool> during;
    int loginsBefore = -1;
    int loginsAfter = -1;
    bool stillVisible = false;
    bool abortEnabled = false;
    // Ready once the run has sent a login, so the actions below happen mid-run.
    WhenReady(&main, [&] { return CountRequests(server, "POST", "/api/login") > 0; }, [&] {
        during = LockableStates(main);
        abortEnabled = main.ExportingStatus()->btnAbort->isEnabled();
        QTest::keyClick(&main, Qt::Key_Escape);
        main.close();
        stillVisible = main.isVisible();
        loginsBefore = CountRequests(server, "POST", "/api/login");
        // The click handlers are called directly, past the disabled buttons, so the handlers
        // themselves must refuse to start anything.
        main.btnImportClick();
        main.sbtnSafeboxesClick();
        loginsAfter = CountRequests(server, "POST", "/api/login");
    });
    CloseReportWhenShown(main);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    main.btnImport->click();

    // Every lockable control is disabled while the run goes on.
    QCOMPARE(during, QList<bool>(before.size(), false));
    QVERIFY(abortEnabled);
    QVERIFY(stillVisible);
    QVERIFY(main.isVisible());
    QVERIFY(loginsBefore > 0);
    // No further login, so neither handler started a new run or listing.
    QCOMPARE(loginsAfter, loginsBefore);
    // Esc and close during the run asked nothing. The only message is the confirmation.
    QCOMPARE(ShownMessages(), QStringList{QStringLiteral("Import accounts to \"Personal\" safebox?")});
    QCOMPARE(main.Accounts().front().get(), firstAccount);
    QCOMPARE(LockableStates(main), before);
}

void ImportWindowTest::loginFailure_data()
{
    QTest::addColumn<bool>("tlsMissing");
    QTest::newRow("wrong password") << false;
    QTest::newRow("no TLS library") << true;
}

// A failed first login is a message (or the TLS notice), nothing is sent and no
// report is shown.
void ImportWindowTest::loginFailure()
{
    QFETCH(bool, tlsMissing);
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    // TLS is reported unavailable. In the other row, a wrong password makes the login fail
    // instead.
    if (tlsMissing)
        OverrideTlsAvailability([] { return false; });
    else
        main.edtVmrPswd->setText(QStringLiteral("wrong"));
    const QList<bool> before = LockableStates(main);
    int reportsShown = 0;
    CloseReportWhenShown(main, &reportsShown);
    MessageBox::SetNextAnswer(QMessageBox::No);

    main.btnImport->click();

    const QStringList messages = ShownMessages();
    // A single message: the login error replaces the confirmation.
    QCOMPARE(messages.size(), 1);
    if (tlsMissing)
        QVERIFY2(messages[0].startsWith(QStringLiteral("Could not load 32-bit SSL library. See ")), qPrintable(messages[0]));
    else
        QVERIFY2(messages[0].startsWith(QStringLiteral("Connection error: ")), qPrintable(messages[0]));
    // Nothing was handed to the browser opener.
    QCOMPARE(BrowserOpener::TakeOpened(), QStringList());
    QCOMPARE(reportsShown, 0);
    QCOMPARE(TickedTitles(main.Accounts()), kTitles);
    QVERIFY(StoredNames(server).empty());
    QCOMPARE(LockableStates(main), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// A server that takes the connection and never answers: the login gives up
// within the (shortened) time-out with a readable message, and the window can
// be used again.
void ImportWindowTest::silentServer()
{
    DevServerFixture server;
    // Accepts connections but never answers.
    TSilentServer silent;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    // A low-speed limit of 1 s and a total of 2000 ms keep the failing login to a few seconds.
    DefaultTransferOptions().LowSpeedSeconds = 1;
    DefaultTransferOptions().TotalTimeoutMs = 2000;
    main.edtVmrUrl->setText(QString::fromStdString(silent.baseUrl()));
    const QList<bool> before = LockableStates(main);

    main.btnImport->click();

    const QStringList messages = ShownMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Connection error: ")), qPrintable(messages[0]));
    // "Connection error: " is 18 characters, so a length above 30 means the message carries a
    // reason after the prefix.
    QVERIFY2(messages[0].size() > 30, qPrintable(messages[0]));
    QVERIFY(silent.acceptedCount() > 0);
    QCOMPARE(LockableStates(main), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(StrayWindows(&main).isEmpty());

    // Usable again: the same window imports once pointed at a live server.
    main.edtVmrUrl->setText(QString::fromStdString(server.baseUrl()));
    CloseReportWhenShown(main);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    main.btnImport->click();
    QCOMPARE(TickedTitles(main.Accounts()), QStringList());
}

void ImportWindowTest::silentServerCancelAndAbort_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::newRow("Cancel while the safeboxes are listed") << true;
    QTest::newRow("Abort during the import's login") << false;
}

// A server that takes the connection and never answers, with waits so long
// that only the user can end them: the window handles its events meanwhile,
// and Cancel or Abort ends the wait with nothing shown and nothing changed.
void ImportWindowTest::silentServerCancelAndAbort()
{
    QFETCH(bool, chooser);
    DevServerFixture server;
    TSilentServer silent;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    // Ten-minute limits: the wait can only end through the user's Cancel or Abort.
    DefaultTransferOptions().LowSpeedSeconds = 600;
    DefaultTransferOptions().TotalTimeoutMs = 600000;
    main.edtVmrUrl->setText(QString::fromStdString(silent.baseUrl()));
    const QList<bool> before = LockableStates(main);
    const QString safebox = main.edtSafeBox->text();

    // Events handled while the request hangs: this timer keeps firing.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    // The tick count rises only if the event loop runs during the hanging request.
    ticker.start(10);
    int ticksAtPress = -1;
    bool waitShown = false;
    // Hanging means the silent server has taken a connection and at least 3 ticks have passed.
    const auto hanging = [&] { return silent.acceptedCount() > 0 && ticks >= 3; };
    if (chooser) {
        WhenReady(&main, hanging, [&] {
            // The safebox listing shows a progress dialog as the active modal widget. Its first
            // QPushButton child is clicked as Cancel.
            auto* loading = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            waitShown = loading && loading->isVisible();
            ticksAtPress = ticks;
            if (loading)
                QTest::mouseClick(loading->findChild<QPushButton*>(), Qt::LeftButton);
        });
        main.sbtnSafeboxes->click();
    } else {
        TExportingStatus* status = main.ExportingStatus();
        WhenReady(&main, hanging, [&] {
            waitShown = status->isVisible();
            ticksAtPress = ticks;
            QTest::mouseClick(status->btnAbort, Qt::LeftButton);
        });
        main.btnImport->click();
    }

    QVERIFY(waitShown);
    QVERIFY(ticksAtPress >= 3);
    QCOMPARE(ShownMessages(), QStringList());
    // Cancelling the listing leaves the safebox field unchanged.
    QCOMPARE(main.edtSafeBox->text(), safebox);
    QCOMPARE(TickedTitles(main.Accounts()), kTitles);
    QCOMPARE(LockableStates(main), before);
    QVERIFY(!main.ReportWin()->isVisible());
    QVERIFY(!main.ExportingStatus()->isVisible());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(StrayWindows(&main).isEmpty());
}

// Two safeboxes labelled "Team": the one picked in the chooser gets the
// accounts, though the field shows only the label.
void ImportWindowTest::equalLabelsGoToTheChosenSafebox()
{
    // Two safeboxes, with ids 21 and 22, share the name "Team".
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(
        R"([{"id":21,"name":"Team","ownerName":"","type":"SAFEBOX"},
            {"id":22,"name":"Team","ownerName":"","type":"SAFEBOX"}])"));
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    TSafeBoxList* chooser = main.SafeBoxList();
    WhenShown(chooser, [chooser] {
        // Row 1 is the second entry, so the accounts must go to id 22.
        chooser->lbSafeBoxes->setCurrentRow(1);
        chooser->btnOK->click();
    });
    main.sbtnSafeboxes->click();
    QCOMPARE(main.edtSafeBox->text(), QStringLiteral("Team"));

    CloseReportWhenShown(main);
    MessageBox::SetNextAnswer(QMessageBox::Yes);
    main.btnImport->click();

    QCOMPARE(ShownMessages(), QStringList{QStringLiteral("Import accounts to \"Team\" safebox?")});
    // All three accounts are stored in box 22 and none in box 21, although the field shows only
    // the shared label.
    QCOMPARE(StoredNames(server, 22).size(), std::size_t(3));
    QVERIFY(StoredNames(server, 21).empty());
}

void ImportWindowTest::listingFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("offered"); // empty: no chooser
    QTest::addColumn<QString>("message");
    // Only one container's listing fails: the chooser still offers the rest and shows a notice.
    QTest::newRow("a container fails: partial list, noted")
        << "GET /safe/boxes/12/boxes"
        << QStringList{QStringLiteral("Personal"), QStringLiteral("Shared \u25CF Jane Doe"), QStringLiteral("Team/Web")}
        << "Some safeboxes could not be listed: HTTP/1.1 500 Internal Server Error";
    // The top-level listing fails: no chooser opens, and the error is a message box.
    QTest::newRow("the top level fails: the error, not \"No safebox\"")
        << "GET /safe/boxes" << QStringList{} << "Cannot list the safeboxes: HTTP/1.1 500 Internal Server Error";
}

// A listing that fails is told as what it is: the chooser offers what was
// found with a notice; the run imports nothing and says why.
void ImportWindowTest::listingFailures()
{
    QFETCH(QString, path);
    QFETCH(QStringList, offered);
    QFETCH(QString, message);
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    vmrdev::TFaultSettings faults;
    // The HTML body is not echoed; the expected messages carry only the HTTP status line.
    faults.cannedReplies[path.toStdString()] = {500, {}, "<b>down</b>"};
    server.setFaults(faults);

    TSafeBoxList* chooser = main.SafeBoxList();
    QStringList shown;
    QString notice;
    WhenShown(chooser, [&] {
        for (int i = 0; i < chooser->lbSafeBoxes->count(); ++i)
            shown << chooser->lbSafeBoxes->item(i)->text();
        if (chooser->labNotice->isVisible())
            notice = chooser->labNotice->text();
        chooser->btnCancel->click();
    });
    bool noBoxShown = false;
    // The "no safebox" window must never appear for a listing error.
    WhenShown(main.NoBoxWin(), [&] {
        noBoxShown = true;
        main.NoBoxWin()->reject();
    });
    main.sbtnSafeboxes->click();
    QCOMPARE(shown, offered);
    QVERIFY(!noBoxShown);
    // Without a chooser the error is the first message box; otherwise it is the chooser's notice
    // label.
    QCOMPARE(offered.isEmpty() ? ShownMessages().value(0) : notice, message);
    MessageBox::TakeShown();

    CloseReportWhenShown(main);
    // No answer is queued. The run lists the safeboxes before asking for confirmation, so in both
    // rows the only message is the top-level listing error.
    main.btnImport->click();
    QCOMPARE(ShownMessages(),
             QStringList{QStringLiteral("Cannot list the safeboxes: HTTP/1.1 500 Internal Server Error")});
    QVERIFY(StoredNames(server).empty());
    QCOMPARE(TickedTitles(main.Accounts()), kTitles);
}

void ImportWindowTest::plainHttpIsAskedFirst_data()
{
    QTest::addColumn<bool>("safeboxButton");
    QTest::newRow("Import") << false;
    QTest::newRow("safebox button") << true;
}

// Plain http to another machine: the question comes before any login, and No
// sends nothing anywhere.
void ImportWindowTest::plainHttpIsAskedFirst()
{
    QFETCH(bool, safeboxButton);
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    Prepare(windows, server);
    // Plain http to another machine, which triggers the question.
    main.edtVmrUrl->setText(QStringLiteral("http://192.0.2.1:8080/"));
    MessageBox::SetNextAnswer(QMessageBox::No);
    (safeboxButton ? static_cast<QAbstractButton*>(main.sbtnSafeboxes) : main.btnImport)->click();
    const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Confirmation);
    QCOMPARE(shown[0].text, QStringLiteral("The server's URL begins with \"http://\", so the password and access key "
                                           "travel unencrypted. Continue?"));
    // Answering No stops before any listing, so the chooser never opens.
    QVERIFY(!main.SafeBoxList()->isVisible());
    QCOMPARE(TickedTitles(main.Accounts()), kTitles);
    // The local machine is not asked about.
    main.edtVmrUrl->setText(QString::fromStdString(server.baseUrl()));
    CloseReportWhenShown(main);
    MessageBox::SetNextAnswer(QMessageBox::No);
    main.btnImport->click();
    QCOMPARE(ShownMessages(), QStringList{QStringLiteral("Import accounts to \"Personal\" safebox?")});
}

// Creates the application object and runs every private slot. Including the moc output is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ImportWindowTest)
#include "ImportWindowTest.moc"
