/*
 * Qt Test cases for TAccountsModel, a seven-column table over a TAccountList: a tick column
 * followed by six text fields. Each test fills the list, builds the model on it and calls Refresh,
 * which takes in the list's current rows. The tests then check cells, headers, tool tips and tick
 * toggles. Before Refresh, and for an empty list, the model shows one blank row rather than none.
 * Most tests attach QAbstractItemModelTester, which fails the test on any inconsistency in the
 * model's structure.
 */
#include "app/AccountsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

namespace {
// Every field except the title defaults to empty, so a case names only the fields it checks.
std::unique_ptr<TKeePass2VmrEntry> Account(const QString& title, const QString& url = {}, const QString& user = {},
                                           const QString& description = {}, const QString& notes = {},
                                           const QString& password = {})
{
    auto account = std::make_unique<TKeePass2VmrEntry>(title);
    account->SetURL(url);
    account->SetUserName(user);
    account->SetDescription(description);
    account->SetNotes(notes);
    account->SetPassword(password);
    return account;
}
} // namespace

class AccountsModelTest : public QObject
{
    Q_OBJECT

private slots:
    void emptyListShowsOneBlankRow();
    void rowsShowTicksAndFieldsButNeverThePassword();
    void headerTogglesEveryRow();
    void rowToggleLeavesHeaderAlone();
    void shorterListLeavesNoOldRows();
    void hints_data();
    void hints();
};

void AccountsModelTest::emptyListShowsOneBlankRow()
{
    TAccountList accounts;
    // No Refresh yet: the model has not taken in the list, so the header still shows the unticked
    // mark.
    TAccountsModel model(accounts);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.columnCount(), 7);
    for (int column = 0; column < 7; ++column)
        QCOMPARE(model.index(0, column).data().toString(), QString());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kUntickedMark);
    // The blank row is not an account, so toggling it returns false and changes nothing.
    QVERIFY(!model.ToggleRow(0));
    QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), kGridHint);

    model.Refresh();
    QCOMPARE(model.rowCount(), 1);
    // After Refresh on an empty list the header shows ticked, while the single row stays blank.
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kTickedMark);
    model.ToggleAll();
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kUntickedMark);
    // ToggleAll flips the header mark but leaves the blank row's tick cell empty.
    QCOMPARE(model.index(0, 0).data().toString(), QString());
}

void AccountsModelTest::rowsShowTicksAndFieldsButNeverThePassword()
{
    TAccountList accounts;
    accounts.push_back(Account(QStringLiteral("Mail"), QStringLiteral("https://mail"), QStringLiteral("joe"),
                               QStringLiteral("desc"), QStringLiteral("note\r\nsecond line"),
                               QStringLiteral("pw-secret")));
    accounts.back()->SetTags(QStringLiteral("work"));
    TAccountsModel model(accounts);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Refresh is needed before any cell shows the account.
    model.Refresh();

    // Every text cell is shown with one leading space. A note of several lines shows only its
    // first line followed by " …".
    const QStringList expected = {kTickedMark,
                                  QStringLiteral(" Mail"),
                                  QStringLiteral(" desc"),
                                  QStringLiteral(" note …"), // a note of several lines keeps the row one line high
                                  QStringLiteral(" work"),
                                  QStringLiteral(" https://mail"),
                                  QStringLiteral(" joe")};
    const QStringList headers = {kTickedMark,
                                 QStringLiteral("Name"),
                                 QStringLiteral("Description"),
                                 QStringLiteral("Note"),
                                 QStringLiteral("Tags"),
                                 QStringLiteral("Server address"),
                                 QStringLiteral("Login user")};
    for (int column = 0; column < 7; ++column) {
        QCOMPARE(model.index(0, column).data().toString(), expected[column]);
        QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
        // The password may appear in neither the display text nor the tool tip of any column.
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
            QVERIFY(!model.index(0, column).data(role).toString().contains(QStringLiteral("pw-secret")));
    }
    // Cells are read-only; ticks change only through ToggleRow and ToggleAll.
    QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsEditable));
}

void AccountsModelTest::headerTogglesEveryRow()
{
    TAccountList accounts;
    for (const char* title : {"a", "b", "c"})
        accounts.push_back(Account(QString::fromLatin1(title)));
    TAccountsModel model(accounts);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.Refresh();
    // The spy starts after Refresh, so it counts only the toggles below.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Unticking one row leaves the header ticked: the header follows ToggleAll, not the rows.
    model.ToggleRow(1);
    QVERIFY(!accounts[1]->Selected());
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kTickedMark);

    // The first ToggleAll unticks all three rows, including b, which was already unticked. It does
    // not flip each row separately.
    model.ToggleAll();
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kUntickedMark);
    for (int row = 0; row < 3; ++row) {
        QVERIFY(!accounts[row]->Selected());
        QCOMPARE(model.index(row, 0).data().toString(), kUntickedMark);
    }
    model.ToggleAll();
    for (int row = 0; row < 3; ++row)
        QCOMPARE(model.index(row, 0).data().toString(), kTickedMark);
    // Three signals: one for the row toggle and one for each ToggleAll, not one per row.
    QCOMPARE(changed.count(), 3);
}

void AccountsModelTest::rowToggleLeavesHeaderAlone()
{
    TAccountList accounts;
    accounts.push_back(Account(QStringLiteral("only")));
    TAccountsModel model(accounts);
    model.Refresh();
    QVERIFY(model.ToggleRow(0));
    QCOMPARE(model.index(0, 0).data().toString(), kUntickedMark);
    QVERIFY(model.ToggleRow(0));
    QCOMPARE(model.index(0, 0).data().toString(), kTickedMark);
    // Rows 1 and -1 lie outside a one-row list, so ToggleRow returns false for both.
    QVERIFY(!model.ToggleRow(1));
    QVERIFY(!model.ToggleRow(-1));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), kTickedMark);
}

void AccountsModelTest::shorterListLeavesNoOldRows()
{
    TAccountList accounts;
    for (int i = 0; i < 5; ++i)
        accounts.push_back(Account(QString::number(i)));
    TAccountsModel model(accounts);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.Refresh();
    QCOMPARE(model.rowCount(), 5);

    // The old entries are destroyed and replaced by one. The model must drop rows 1 to 4 on the
    // next Refresh rather than keep showing them.
    accounts.clear();
    accounts.push_back(Account(QStringLiteral("new")));
    model.Refresh();
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral(" new"));
    QVERIFY(!model.index(1, 1).isValid());
}

void AccountsModelTest::hints_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hint");

    // Hint lines follow a fixed order: Name, Server address, Login user, Description, Note,
    // Password. Empty fields are skipped. The password itself never appears; its line shows
    // "exists" when one is set and "missing" when not.
    QTest::newRow("only a title and no password")
        << QString() << QString() << QString() << QString() << QString() << "Name: T\nPassword: missing";
    QTest::newRow("every field, in the fixed order")
        << "https://h"
        << "joe"
        << "d"
        << "n"
        << "pw"
        << "Name: T\nServer address: https://h\nLogin user: joe\nDescription : d\nNote: n\nPassword: exists";
    QTest::newRow("gaps are skipped") << QString() << "joe" << QString() << "n"
                                      << "pw"
                                      << "Name: T\nLogin user: joe\nNote: n\nPassword: exists";
    // Tags, entities and a double space must reach the user as typed, whether the tool tip is
    // taken as plain or rich text.
    QTest::newRow("markup stays text") << "" << "<b>joe</b>" << "" << "<img src='x'>&amp; a  b" << "p"
                                       << "Name: T\nLogin user: <b>joe</b>\nNote: <img src='x'>&amp; a  b\n"
                                          "Password: exists";
}

void AccountsModelTest::hints()
{
    QFETCH(QString, url);
    QFETCH(QString, user);
    QFETCH(QString, description);
    QFETCH(QString, notes);
    QFETCH(QString, password);
    QFETCH(QString, hint);

    TAccountList accounts;
    accounts.push_back(Account(QStringLiteral("T"), url, user, description, notes, password));
    TAccountsModel model(accounts);
    model.Refresh();
    // A tool tip is shown as rich text when it looks like it: what the user
    // reads is the rendered text, which must be the hint as it stands.
    const auto shown = [&model](int column) {
        QTextDocument rendered;
        rendered.setHtml(model.index(0, column).data(Qt::ToolTipRole).toString());
        return rendered.toPlainText();
    };
    // All six text columns carry the same per-account hint.
    for (int column = 1; column < 7; ++column)
        QCOMPARE(shown(column), hint);
    // The tick cell and the header use the general grid hint instead of the account hint.
    QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), kGridHint);
    QCOMPARE(model.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString(), kGridHint);
}

QTEST_MAIN(AccountsModelTest)
#include "AccountsModelTest.moc"
