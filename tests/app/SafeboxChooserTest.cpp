/*
 * Drives the main window's safebox button against a local test server and checks what each path
 * shows and what it writes back into the safebox field. Each test builds its own DevServerFixture
 * and TWindowsUnderTest and fills the login edits with LogIn. It then arms WhenShown so it can act
 * inside the modal window and clicks the button that opens that window. The checks run after the
 * click returns, against values captured in the callback, the message boxes collected by
 * MessageBox::TakeShown, and the field text. cleanup clears the TLS override after every test
 * function so tlsNotice's override never reaches a later test.
 */
#include "app/BrowserOpener.h"
#include "app/Main4Csv.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/SafeBoxesWin.h"
#include "server/TlsSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/DevServerFixture.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {
// The order the chooser must list the safeboxes in; the second entry carries an owner suffix, so
// choosing it checks that the whole line is written back.
const QStringList kTestVaultEntries = {QStringLiteral("Personal"), QStringLiteral("Shared \u25CF Jane Doe"),
                                       QStringLiteral("Team/Web"), QStringLiteral("Team/Ops/Servers")};

// A vault whose safebox array is empty, used by noSafebox to reach the no-box notice instead of
// the chooser.
const std::string kEmptyVault = DevServerFixture::vaultWithSafeboxes("[]");

// How a chooser run ends; chooser_data pairs each answer with a row to click first and the field
// text expected afterwards.
enum class Answer
{
    OkButton,
    EnterKey,
    CancelButton,
    EscKey,
    // Clicks the row itself and then double-clicks it.
    DoubleClickEntry,
    // Double-clicks empty viewport space under the last item, so whatever is taken must come from
    // the current selection.
    DoubleClickBelow,
};

// Display texts of all rows in list order; an empty list gives an empty QStringList.
QStringList Items(const QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}
} // namespace

// Lets QTest::addColumn and QFETCH carry Answer as a data column.
Q_DECLARE_METATYPE(Answer)

class SafeboxChooserTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function; an empty function removes the override that tlsNotice
    // installs.
    void cleanup() { OverrideTlsAvailability({}); }
    void chooser_data();
    void chooser();
    void noSafebox_data();
    void noSafebox();
    void connectionError_data();
    void connectionError();
    void tlsNotice_data();
    void tlsNotice();
};

// "row" is the entry clicked before answering, with -1 meaning no click so the preselected first
// entry stays current; "expected" is the field text after both passes.
void SafeboxChooserTest::chooser_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");

    // The field's text before the chooser opens, so the Cancel and Esc rows expect it unchanged.
    const QString before = QStringLiteral("Team/Web");
    QTest::newRow("O&K takes the first entry") << Answer::OkButton << -1 << kTestVaultEntries[0];
    QTest::newRow("Enter takes the chosen entry with its owner") << Answer::EnterKey << 1 << kTestVaultEntries[1];
    QTest::newRow("Cancel changes nothing") << Answer::CancelButton << 3 << before;
    QTest::newRow("Esc changes nothing") << Answer::EscKey << 3 << before;
    QTest::newRow("double-click on an entry takes it") << Answer::DoubleClickEntry << 3 << kTestVaultEntries[3];
    // Row 1 is clicked first and the double-click then lands on no item, so entry 1, the current
    // selection, is the one taken.
    QTest::newRow("double-click below the entries takes the selected one")
        << Answer::DoubleClickBelow << 1 << kTestVaultEntries[1];
}

// The chooser lists the server's safeboxes in order with the first one
// selected, whatever the field holds; only a confirmed choice is written.
void SafeboxChooserTest::chooser()
{
    QFETCH(Answer, answer);
    QFETCH(int, row);
    QFETCH(QString, expected);

    // The default fixture must serve exactly kTestVaultEntries, as the compare after each opening
    // requires.
    DevServerFixture server;
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    windows.LogIn(server);
    // A non-first entry, so the later check that row 0 is selected shows the chooser ignores what
    // the field holds.
    main.edtSafeBox->setText(QStringLiteral("Team/Web"));
    QVERIFY(main.sbtnSafeboxes->isEnabled());
    TSafeBoxList* chooser = main.SafeBoxList();
    QListWidget* list = chooser->lbSafeBoxes;

    // Twice in a row: the second opening shows the second list only.
    for (int pass = 0; pass < 2; ++pass) {
        QStringList shown;
        // -2 differs from both 0 and currentRow's -1, so a callback that never ran fails the
        // compare.
        int selected = -2;
        bool listHadFocus = false;
        WhenShown(chooser, [&] {
            shown = Items(list);
            selected = list->currentRow();
            // Accepts either real focus or the list being the chooser's focus widget, which also
            // counts when the window is not the active one.
            listHadFocus = list->hasFocus() || chooser->focusWidget() == list;
            // The first pass always cancels, so the second pass shows that nothing from the first
            // opening carries over and that only the second answer reaches the field.
            if (pass == 0) {
                chooser->btnCancel->click();
                return;
            }
            // Selects the row with a single click before answering; DoubleClickEntry is left out
            // because its own case clicks that row, and row -1 keeps the first entry selected.
            if (row >= 0 && answer != Answer::DoubleClickEntry)
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
            switch (answer) {
            case Answer::OkButton:
                chooser->btnOK->click();
                break;
            case Answer::EnterKey:
                // Sent to the list widget rather than the dialog, as a user with the list focused
                // would.
                QTest::keyClick(list, Qt::Key_Return);
                break;
            case Answer::CancelButton:
                chooser->btnCancel->click();
                break;
            case Answer::EscKey:
                QTest::keyClick(list, Qt::Key_Escape);
                break;
            case Answer::DoubleClickEntry: {
                const QPoint at = list->visualItemRect(list->item(row)).center();
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                break;
            }
            case Answer::DoubleClickBelow: {
                // A point 10 px in and 5 px above the viewport's bottom; the check that no item
                // sits there guards that the click really hits empty space.
                const QPoint below(10, list->viewport()->height() - 5);
                QVERIFY(!list->itemAt(below));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, below);
                break;
            }
            }
        });
        // Opens the modal chooser and returns only after the callback has closed it, so the checks
        // below see the captured values.
        main.sbtnSafeboxes->click();
        // Each opening lists every entry in server order, with the first one current and the list
        // focused, and is closed afterwards.
        QCOMPARE(shown, kTestVaultEntries);
        QCOMPARE(selected, 0);
        QVERIFY(listHadFocus);
        QVERIFY(!chooser->isVisible());
    }
    QCOMPARE(main.edtSafeBox->text(), expected);
    // No message box appeared on any path.
    QCOMPARE(MessageBox::TakeShown().size(), 0);
    // No window besides the main one may still be visible.
    QVERIFY(StrayWindows(&main).isEmpty());
    // The list was asked without the access key.
    for (const auto& request : server.requests()) {
        for (const std::string& value : request.headerValues("VMR-Access-Code"))
            QCOMPARE(QString::fromStdString(value), QString());
    }
}

void SafeboxChooserTest::noSafebox_data()
{
    // Picks Esc instead of the Cancel button to dismiss the notice.
    QTest::addColumn<bool>("useEsc");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Esc") << true;
}

// A server without safeboxes gets the greyed-out notice instead of the chooser;
// it can only be dismissed and the field keeps its text.
void SafeboxChooserTest::noSafebox()
{
    QFETCH(bool, useEsc);
    DevServerFixture server(kEmptyVault);
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    windows.LogIn(server);
    // Checked at the end to be unchanged.
    main.edtSafeBox->setText(QStringLiteral("Earlier"));
    TNoBoxWin* noBox = main.NoBoxWin();

    QStringList lines;
    bool listEnabled = true;
    bool okEnabled = true;
    // Checked before the notice shows; the callback then finds OK disabled while it is the default
    // button.
    QVERIFY(noBox->btnOK->isDefault());
    WhenShown(noBox, [&] {
        lines = Items(noBox->lbSafeBoxes);
        listEnabled = noBox->lbSafeBoxes->isEnabled();
        okEnabled = noBox->btnOK->isEnabled();
        if (useEsc)
            QTest::keyClick(noBox, Qt::Key_Escape);
        else
            noBox->btnCancel->click();
    });
    main.sbtnSafeboxes->click();

    QVERIFY(!noBox->isVisible());
    // The notice is a three-line list: an empty line, an indented message and another empty line.
    QCOMPARE(lines, (QStringList{QString(), QStringLiteral("   No safebox available"), QString()}));
    QVERIFY(!listEnabled);
    QVERIFY(!okEnabled);
    // The chooser itself never opened.
    QVERIFY(!main.SafeBoxList()->isVisible());
    QCOMPARE(main.edtSafeBox->text(), QStringLiteral("Earlier"));
    QCOMPARE(MessageBox::TakeShown().size(), 0);
    // Both the button and the key dismiss the notice as Rejected.
    QCOMPARE(noBox->result(), int(QDialog::Rejected));
}

void SafeboxChooserTest::connectionError_data()
{
    // false logs in to a live server with a wrong password; true logs in with the right password
    // and then destroys the server, so nothing listens at its address.
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("wrong password") << false;
    QTest::newRow("nobody listening") << true;
}

// A failed login names the reason and opens no chooser.
void SafeboxChooserTest::connectionError()
{
    QFETCH(bool, serverDown);
    // Kept in a unique_ptr so it can be destroyed partway through with reset().
    auto server = std::make_unique<DevServerFixture>();
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    // The right password is used only when the server goes down, so that case fails because
    // nothing is listening and not because of the credentials.
    windows.LogIn(*server, serverDown ? QString::fromLatin1(DevServerFixture::kPassword) : QStringLiteral("wrong"));
    main.edtSafeBox->setText(QStringLiteral("Earlier"));
    // The login edits still point at the destroyed fixture's base URL.
    if (serverDown)
        server.reset();
    bool chooserShown = false;
    // If the chooser opens anyway, the flag records it and rejecting the chooser lets the click
    // return.
    WhenShown(main.SafeBoxList(), [&] {
        chooserShown = true;
        main.SafeBoxList()->reject();
    });

    main.sbtnSafeboxes->click();

    const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].caption, QStringLiteral("CSV to Vaultmere"));
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Connection error: ")), qPrintable(shown[0].text));
    // A reason must follow the prefix, so the text must be longer than the prefix alone.
    QVERIFY2(shown[0].text.size() > QStringLiteral("Connection error: ").size(), qPrintable(shown[0].text));
    // The password must never appear in the error text.
    QVERIFY(!shown[0].text.contains(QString::fromLatin1(DevServerFixture::kPassword)));
    QVERIFY(!chooserShown);
    QCOMPARE(main.edtSafeBox->text(), QStringLiteral("Earlier"));
    // Any override cursor pushed during the attempt must have been removed on the error path.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void SafeboxChooserTest::tlsNotice_data()
{
    // openerAvailable sets whether the browser opener can be used, answer is queued for the next
    // message box, text is the whole expected message, and opened lists the addresses the opener
    // must have been asked to open.
    QTest::addColumn<bool>("openerAvailable");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("opened");

    const QString address = QStringLiteral("https://wiki.openssl.org/index.php/Binaries");
    const QString notice = QStringLiteral("Could not load 32-bit SSL library. See ") + address;
    // With an opener the notice ends in a question and only Yes opens the page; without one it
    // ends in a full stop and offers only OK.
    QTest::newRow("opener there, Yes opens the page")
        << true << QMessageBox::Yes << notice + QStringLiteral(". Open the web?") << QStringList{address};
    QTest::newRow("opener there, No opens nothing")
        << true << QMessageBox::No << notice + QStringLiteral(". Open the web?") << QStringList{};
    QTest::newRow("no opener, OK only") << false << QMessageBox::Ok << notice + QStringLiteral(".") << QStringList{};
}

// Without TLS the login fails before any request, and the notice replaces
// "Connection error"; the page is opened only on Yes.
void SafeboxChooserTest::tlsNotice()
{
    QFETCH(bool, openerAvailable);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, text);
    QFETCH(QStringList, opened);

    DevServerFixture server;
    TWindowsUnderTest windows;
    // Called after the TWindowsUnderTest constructor has set test mode with an available opener,
    // so this call decides availability.
    BrowserOpener::SetTestMode(true, openerAvailable);
    TMainWin4Csv& main = *windows.main;
    windows.LogIn(server);
    // TLS is reported unavailable for the rest of the test; cleanup removes the override.
    OverrideTlsAvailability([] { return false; });
    // The next message box shown takes this queued answer.
    MessageBox::SetNextAnswer(answer);

    main.sbtnSafeboxes->click();

    const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, text);
    QCOMPARE(BrowserOpener::TakeOpened(), opened);
    // The fixture recorded no request, so TLS is checked before any connection.
    QCOMPARE(server.requests().size(), std::size_t(0));
    QVERIFY(!main.SafeBoxList()->isVisible());
}

// QTEST_MAIN supplies main(); the moc include compiles the meta-object code for the Q_OBJECT class
// declared in this file.
QTEST_MAIN(SafeboxChooserTest)
#include "SafeboxChooserTest.moc"
