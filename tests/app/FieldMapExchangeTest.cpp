/*
 * GUI tests for the exchange between the CSV main window and its modal Field map dialog. Each test
 * sets the window's separator, code page, row range and seven column choices, presses Field map,
 * and drives the dialog from a zero-delay timer whose callback runs inside the dialog's modal
 * loop. Afterwards the test compares the window's state. OK copies the dialog's choices back;
 * Cancel, Esc and the close box leave everything as it was. init builds a fresh window per test
 * over a CSV file copied into a temporary directory, and cleanup checks that destroying the window
 * leaves no top-level widget behind.
 */
#include "app/Main4Csv.h"
#include "dialogs/FieldMaps.h"
#include "tests/dialogs/FieldMapMenu.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// What the main window shows of the import parameters.
struct TMainState
{
    // A list index of -1 means no selection. The defaulted operator== lets QCOMPARE compare whole
    // states.
    int Separator = 0;
    int CodePage = 0;
    QString StartRow;
    QString EndRow;
    QList<int> Columns; // Name, Description, Note, Tags, Address, Login, Password

    bool operator==(const TMainState&) const = default;
};

// QCOMPARE prints mismatched states through this overload, found by argument-dependent lookup.
// QtTest deletes the qstrdup copy.
char* toString(const TMainState& s)
{
    QStringList cols;
    for (int c : s.Columns)
        cols << QString::number(c);
    return qstrdup(qPrintable(QStringLiteral("sep %1, code page %2, rows '%3'..'%4', columns %5")
                                  .arg(s.Separator)
                                  .arg(s.CodePage)
                                  .arg(s.StartRow, s.EndRow, cols.join(u','))));
}

QList<QComboBox*> ColumnChoices(const TMainWin4Csv& main)
{
    // This order must match TMainState::Columns, since StateOf and SetState both index through
    // this list.
    return {main.cbxName,          main.cbxDescription, main.cbxNote,    main.cbxTags,
            main.cbxServerAddress, main.cbxLoginName,   main.cbxPassword};
}

TMainState StateOf(const TMainWin4Csv& main)
{
    TMainState state{main.cbxSeparator->currentIndex(),
                     main.cbxCodePage->currentIndex(),
                     main.edtStartRow->text(),
                     main.edtEndRow->text(),
                     {}};
    for (const QComboBox* choice : ColumnChoices(main))
        state.Columns << choice->currentIndex();
    return state;
}

void SetState(TMainWin4Csv& main, const TMainState& state)
{
    main.cbxSeparator->setCurrentIndex(state.Separator);
    main.cbxCodePage->setCurrentIndex(state.CodePage);
    main.edtStartRow->setText(state.StartRow);
    main.edtEndRow->setText(state.EndRow);
    const QList<QComboBox*> choices = ColumnChoices(main);
    // state.Columns needs at least seven entries, one per choice.
    for (qsizetype i = 0; i < choices.size(); ++i)
        choices[i]->setCurrentIndex(state.Columns[i]);
}

// Chooses a menu item on a cell of the open dialog's preview.
void Choose(TFieldMapForm& form, int line, int col, const char* item)
{
    // A failed QVERIFY returns only from this helper. RunDialog notices the failure through
    // currentTestFailed.
    QVERIFY(ChooseInPreview(form, line, col, item));
}

using TDialogSteps = std::function<void(TFieldMapForm&)>;

// Presses Field map and runs steps on the modal dialog once it is up.
bool RunDialog(TMainWin4Csv& main, const TDialogSteps& steps)
{
    bool ran = false;
    // Clicking Field map blocks in the dialog's modal loop. This callback fires inside that loop,
    // waits until the active modal widget is the form, and then runs the steps.
    QTimer::singleShot(0, &main, [&] {
        TFieldMapForm* form = nullptr;
        if (!QTest::qWaitFor([&] { return (form = qobject_cast<TFieldMapForm*>(QApplication::activeModalWidget())); }))
            return;
        steps(*form);
        // ran is true only if the steps completed without any failed check in the test.
        ran = !QTest::currentTestFailed();
        // A step that failed must not leave the modal loop running.
        if (form->isVisible())
            form->reject();
    });
    QTest::mouseClick(main.btnFieldMap, Qt::LeftButton);
    return ran;
}

} // namespace

class FieldMapExchangeTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    std::unique_ptr<TMainWin4Csv> FMain;

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        // The locale is set for the whole process once, before init builds the first window.
        qputenv("LC_ALL", "cs_CZ.UTF-8");
        MessageBox::SetTestMode(true);
        // The source is copied, so no test can change the data file itself.
        QFile source(QStringLiteral(CSVTOVMR_TEST_DATA "/fieldmap_cp1250.csv"));
        QVERIFY(source.copy(FDir.filePath(QStringLiteral("accounts.csv"))));
    }

    void init()
    {
        // Settings go to the temporary directory, so tests do not read each other's saved choices.
        FMain = std::make_unique<TMainWin4Csv>(FDir.filePath(QStringLiteral("settings.ini")));
        FMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(FMain.get()));
        FMain->edtCsvFile->setText(FDir.filePath(QStringLiteral("accounts.csv")));
        QVERIFY(FMain->btnFieldMap->isEnabled());
    }

    void cleanup()
    {
        FMain.reset();
        MessageBox::TakeShown();
        // A dialog or message box still open after the window is gone would fail here.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void okHandsTheDialogsChoicesBack()
    {
        // Name and Description share B: the dialog keeps Description there.
        SetState(*FMain, {1, 0, "", "", {2, 2, 0, 0, 0, 0, 7}});
        QVERIFY(RunDialog(*FMain, [](TFieldMapForm& form) {
            auto* grid = form.findChild<QTableView*>(QStringLiteral("sgrMap"));
            QVERIFY(QTest::qWaitFor([grid] { return !grid->model()->index(0, 0).data().toString().isEmpty(); }));
            QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
            form.findChild<QComboBox*>(QStringLiteral("cbxSeparator"))->setCurrentIndex(2);
            Choose(form, 1, 1, "pmiName");
            Choose(form, 2, 5, "pmiAddress");
            Choose(form, 2, 1, "pmiStartRow");
            QTest::keyClicks(form.findChild<QLineEdit*>(QStringLiteral("edtEndRow")), "99999999999");
            QTest::keyClick(&form, Qt::Key_Return);
        }));
        // Fields the dialog left without a column return as -1, not 0.
        QCOMPARE(StateOf(*FMain), (TMainState{2, 0, "2", "", {1, 2, -1, -1, 5, -1, 7}}));
        QVERIFY(FMain->btnLoad->isEnabled());
        QVERIFY(FMain->findChildren<TFieldMapForm*>().isEmpty());
    }

    void okWithoutSeparatorOrFieldsLeavesListsUnselected()
    {
        // The only column set is Tags on 4, and there is no separator.
        SetState(*FMain, {-1, 2, "3", "8", {0, 0, 0, 4, 0, 0, 0}});
        QVERIFY(FMain->btnLoad->isEnabled());
        QVERIFY(RunDialog(*FMain, [](TFieldMapForm& form) {
            QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("cbxSeparator"))->currentIndex(), -1);
            // Emptying Tags leaves no field with a column, and the unset separator stays -1.
            Choose(form, 1, 4, "pmiEmpty");
            form.findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
        }));
        QCOMPARE(StateOf(*FMain), (TMainState{-1, 2, "3", "8", {-1, -1, -1, -1, -1, -1, -1}}));
        // Rule A ran: with no column left, Load is off again.
        QVERIFY(!FMain->btnLoad->isEnabled());
        QVERIFY(FMain->btnFieldMap->isEnabled());
        // Any message boxes shown along the way are dropped here, so the next test starts with
        // none.
        MessageBox::TakeShown();
    }

    void closingWithoutOkChangesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }

    void closingWithoutOkChangesNothing()
    {
        QFETCH(QString, how);

        // The dialog changes the separator, the start row, Name and Password below. None of these
        // may reach the window.
        const TMainState before{1, 0, "2", "5", {1, 0, 0, 0, 0, 6, 7}};
        SetState(*FMain, before);
        QVERIFY(RunDialog(*FMain, [&](TFieldMapForm& form) {
            form.findChild<QComboBox*>(QStringLiteral("cbxSeparator"))->setCurrentIndex(0);
            form.findChild<QLineEdit*>(QStringLiteral("edtStartRow"))->setText(QStringLiteral("4"));
            Choose(form, 1, 2, "pmiName");
            Choose(form, 1, 7, "pmiEmpty");
            if (how == "cancel")
                QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
            else if (how == "esc")
                QTest::keyClick(&form, Qt::Key_Escape);
            else
                form.close();
        }));
        QCOMPARE(StateOf(*FMain), before);
        QVERIFY(FMain->findChildren<TFieldMapForm*>().isEmpty());
    }
};

QTEST_MAIN(FieldMapExchangeTest)
#include "FieldMapExchangeTest.moc"
