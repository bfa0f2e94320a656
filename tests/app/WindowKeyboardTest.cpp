/*
 * Checks how the main window behaves from the keyboard and a few state rules around it: Tab and
 * Shift+Tab order, leaving the accounts grid, Esc over an open combo list, the loaded and ticked
 * counts, remembering the last CSV on close, and taking a CA file from the settings file. Each
 * test builds its own TWindowsUnderTest, which queues message boxes so the test can read them with
 * MessageBox::TakeShown and answer them with SetNextAnswer. LoadCsv writes the CSV into the
 * fixture's temporary folder, maps columns 1 to 3 to name, login and password, and clicks Load.
 * caFileFromTheSettingsFile changes the process-wide DefaultTransferOptions and puts them back
 * before its checks run.
 */
#include "app/AccountsModel.h"
#include "app/Main4Csv.h"
#include "dialogs/SafeBoxesWin.h"
#include "server/TransferOptions.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/DevServerFixture.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {
// Three lines of name, login and password with no header row; each line loads as one account.
const QByteArray kThreeAccounts = "Mail,joe,pw1\nBank,ann,pw2\nShop,bob,pw3\n";

// "(none)" keeps comparisons readable when no widget has focus.
QString FocusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// Keeps only each box's text, so comparisons ignore kind and caption.
QStringList ShownTexts(const QList<MessageBox::Shown>& shown)
{
    QStringList texts;
    for (const MessageBox::Shown& box : shown)
        texts << box.text;
    return texts;
}
} // namespace

class WindowKeyboardTest : public QObject
{
    Q_OBJECT

private slots:
    void tabWalksEveryControlInReadingOrder();
    void tabLeavesTheGrid();
    void escClosesOnlyAnOpenList();
    void countsFollowLoadAndTicks();
    void closeRemembersTheLastFile();
    void caFileFromTheSettingsFile_data();
    void caFileFromTheSettingsFile();
};

void WindowKeyboardTest::tabWalksEveryControlInReadingOrder()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    QVERIFY(windows.LoadCsv(kThreeAccounts));
    // Controls that the rules keep disabled are skipped by Tab; enable them all
    // to see the whole chain.
    for (QWidget* control : main.TabChain())
        control->setEnabled(true);

    // Twenty-five controls in reading order; the grid sits between cbxPassword and edtVmrUrl.
    const QStringList expected = {
        "edtCsvFile",       "sbtnCsvFile",    "cbxSeparator",   "cbxCodePage",     "edtStartRow",
        "edtEndRow",        "cbxName",        "cbxDescription", "cbxNote",         "cbxTags",
        "cbxServerAddress", "cbxLoginName",   "cbxPassword",    "gridAccounts",    "edtVmrUrl",
        "edtVmrDomain",     "edtVmrUsername", "edtVmrPswd",     "edtVmrAccessKey", "edtSafeBox",
        "sbtnSafeboxes",    "btnFieldMap",    "btnLoad",        "btnImport",       "btnClose",
    };
    main.edtCsvFile->setFocus();
    QTRY_COMPARE(FocusName(), expected.front());
    QStringList forward{FocusName()};
    // 25 Tab presses from the first control: 24 reach the last control and one more wraps back to
    // the first, so forward ends with 26 names.
    for (qsizetype i = 1; i < expected.size() + 1; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << FocusName();
    }
    // Round the end back to the start.
    QCOMPARE(forward, expected + QStringList{expected.front()});

    // Starts from edtCsvFile, where the forward walk ended, and takes 24 Shift+Tab steps.
    QStringList backward{FocusName()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << FocusName();
    }
    // The first name followed by the rest in reverse; rend() - 1 leaves out expected.front(),
    // which is then prepended, so for a, b, c this gives a, c, b.
    QStringList reversed(expected.rbegin(), expected.rend() - 1);
    reversed.prepend(expected.front());
    QCOMPARE(backward, reversed);
}

void WindowKeyboardTest::tabLeavesTheGrid()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    QVERIFY(windows.LoadCsv(kThreeAccounts));
    QTableView* grid = main.gridAccounts;
    // Loading must leave focus in the grid.
    QTRY_VERIFY(grid->hasFocus());
    // Down moves the current row from 0 to 1.
    QTest::keyClick(grid, Qt::Key_Down);
    const QModelIndex current = grid->currentIndex();
    QCOMPARE(current.row(), 1);

    // Tab must leave the grid for the next control instead of stepping between cells, keep the
    // current cell and leave the horizontal scroll at 0.
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("edtVmrUrl"));
    QCOMPARE(grid->currentIndex(), current);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(FocusName(), QStringLiteral("gridAccounts"));
}

void WindowKeyboardTest::escClosesOnlyAnOpenList()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    // Both lists get the same checks.
    for (QComboBox* list : {main.cbxSeparator, main.cbxPassword}) {
        list->setFocus();
        // Alt+Down opens the combo's popup list.
        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* popup = list->view();
        QTRY_VERIFY(popup->isVisible());
        // Esc on the open popup closes only the list: no exit question, and the main window stays
        // up.
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(ShownTexts(MessageBox::TakeShown()), QStringList());
        QVERIFY(main.isVisible());
    }
    // With the list closed, Esc is Close again.
    MessageBox::SetNextAnswer(QMessageBox::Cancel);
    QTest::keyClick(main.cbxPassword, Qt::Key_Escape);
    QCOMPARE(ShownTexts(MessageBox::TakeShown()), QStringList{QStringLiteral("Exit application?")});
}

void WindowKeyboardTest::countsFollowLoadAndTicks()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    QLabel* counts = main.labCounts;
    QCOMPARE(counts->text(), QStringLiteral("No accounts loaded"));
    QVERIFY(windows.LoadCsv(kThreeAccounts));
    QTRY_COMPARE(counts->text(), QStringLiteral("3 accounts loaded, 3 ticked"));

    QTRY_VERIFY(main.gridAccounts->hasFocus());
    // Space toggles the current row's tick, so 3 ticked becomes 2.
    QTest::keyClick(main.gridAccounts, Qt::Key_Space);
    QTRY_COMPARE(counts->text(), QStringLiteral("3 accounts loaded, 2 ticked"));
    const QHeaderView* header = main.gridAccounts->horizontalHeader();
    // A click 4 px inside header section 0 leaves all rows unticked, even with one already
    // unticked.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, {header->sectionViewportPosition(0) + 4, 4});
    QTRY_COMPARE(counts->text(), QStringLiteral("3 accounts loaded, 0 ticked"));

    // Reloading replaces the three accounts, and one account is counted in the singular.
    QVERIFY(windows.LoadCsv("Only,one,pw\n"));
    QTRY_COMPARE(counts->text(), QStringLiteral("1 account loaded, 1 ticked"));
    QVERIFY(!main.windowIcon().isNull());
}

void WindowKeyboardTest::closeRemembersTheLastFile()
{
    // A settings file and an empty CSV under in/ in a temporary folder of the test's own.
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("csvtovmr.ini"));
    const QString csv = dir.filePath(QStringLiteral("in/accounts.csv"));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("in")));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    {
        TWindowsUnderTest windows(ini);
        windows.main->OpenCsvFile(csv);
        // OK confirms the exit question that Close raises.
        MessageBox::SetNextAnswer(QMessageBox::Ok);
        windows.main->btnClose->click();
    }
    // The Dir key holds the full CSV path, not only its folder.
    QVERIFY(ReadSettings(ini).Dir == csv);

    TWindowsUnderTest again(ini);
    // A fresh window over the same settings file opens its file dialogs in the CSV's folder.
    QCOMPARE(again.main->DialogDir(), dir.filePath(QStringLiteral("in")));
}

void WindowKeyboardTest::caFileFromTheSettingsFile_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("trusted");

    // A bare CA file name, resolved beside the settings file, where the fixture's CA is copied as
    // ca.pem.
    QTest::newRow("CA file beside the settings") << QByteArray("[Vaultmere]\nCA file=ca.pem\n") << true;
    QTest::newRow("no CA file") << QByteArray("[Vaultmere]\nDomain=System\n") << false;
}

void WindowKeyboardTest::caFileFromTheSettingsFile()
{
    QFETCH(QByteArray, settings);
    QFETCH(bool, trusted);

    // Restored after the click.
    const TTransferOptions saved = DefaultTransferOptions();
    // Cleared so only the settings file can supply a CA.
    DefaultTransferOptions().CaFile.clear();
    // A TLS server that is trusted with the fixture's CA file and untrusted without it, as the two
    // rows expect.
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("csvtovmr.ini"));
    QVERIFY(QFile::copy(QString::fromStdString(DevServerFixture::caFile()), dir.filePath(QStringLiteral("ca.pem"))));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();

    TWindowsUnderTest windows(ini);
    windows.LogIn(server);
    QStringList entries;
    // Records the chooser's entries and rejects it so the click returns.
    WhenShown(windows.main->SafeBoxList(), [&] {
        for (int i = 0; i < windows.main->SafeBoxList()->lbSafeBoxes->count(); ++i)
            entries << windows.main->SafeBoxList()->lbSafeBoxes->item(i)->text();
        windows.main->SafeBoxList()->reject();
    });
    windows.main->sbtnSafeboxes->click();
    const QStringList messages = ShownTexts(MessageBox::TakeShown());
    // Restored before the checks, so a failing check cannot leave the change for later tests.
    DefaultTransferOptions() = saved;

    if (trusted) {
        QCOMPARE(messages, QStringList());
        // The default vault's first safebox.
        QCOMPARE(entries.value(0), QStringLiteral("Personal"));
    } else {
        QCOMPARE(entries, QStringList());
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("Connection error: The server's certificate is not trusted: ")),
                 qPrintable(messages[0]));
    }
    // The program reads the key and never writes it.
    MessageBox::SetNextAnswer(QMessageBox::Ok);
    windows.main->btnClose->click();
    QFile written(ini);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().count("CA file"), trusted ? 1 : 0);
}

QTEST_MAIN(WindowKeyboardTest)
#include "WindowKeyboardTest.moc"
