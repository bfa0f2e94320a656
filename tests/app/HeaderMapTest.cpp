/*
 * GUI tests for mapping CSV columns from a file's header line. Choosing a file through the browse
 * button maps fields by header names and sets the start row to 2, unless the user has already set
 * a column. Load then reports a column that no field takes. The Field map dialog offers the same
 * mapping through From header, plus a box that keeps other columns. Each test builds the windows
 * through CreateWindows over a settings file in a fresh temporary directory, and cleanup fails if
 * any message box was shown and not taken.
 */
#include "app/Application.h"
#include "app/Main4Csv.h"
#include "app/Startup.h"
#include "dialogs/FieldMaps.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

// A browser's export with a column that no field takes.
const QByteArray kChromeExport = "name,url,username,password,note,totp\n"
                                 "GitHub,https://github.com,ann,pw1,first,seed\n"
                                 "Mail,https://mail.example,ann@x,pw2,,\n";

// Order: Name, Description, Note, Tags, Address, Login, Password. Index 1 is the first CSV column
// and 0 is none; the browser export maps name, its first column, to 1.
QList<int> Columns(const TMainWin4Csv& main)
{
    QList<int> columns;
    for (const QComboBox* choice : {main.cbxName, main.cbxDescription, main.cbxNote, main.cbxTags,
                                    main.cbxServerAddress, main.cbxLoginName, main.cbxPassword})
        columns << choice->currentIndex();
    return columns;
}

} // namespace

class HeaderMapTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FMain = CreateWindows(FDir->filePath(QStringLiteral("csvtovmr.ini")));
        FMain->show();
        FMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FMain.get()));
        QTRY_VERIFY(FMain->FirstActivationDone());
    }

    void cleanup()
    {
        FMain.reset();
        FDir.reset();
        QCOMPARE(MessageBox::TakeShown().size(), 0);
    }

    void choosingAFileMapsByItsHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("userNote"); // the Note column set before the choice, 0 for none
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QString>("startRow");
        // Browser export: Name 1, Address 2, Login 3, Password 4, Note 5, and the sixth column,
        // totp, is taken by no field.
        QTest::newRow("browser export") << kChromeExport << 0 << QList<int>{1, 0, 5, 0, 2, 3, 4} << "2";
        QTest::newRow("KeePassXC, quoted") << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\","
                                                         "\"Notes\"\n")
                                           << 0 << QList<int>{2, 0, 6, 1, 5, 3, 4} << "2";
        // A first line that is data, or a header without a password column, maps nothing and
        // leaves the start row empty.
        QTest::newRow("no header") << QByteArray("GitHub,https://github.com,ann,pw1\n") << 0
                                   << QList<int>{0, 0, 0, 0, 0, 0, 0} << "";
        QTest::newRow("no password column") << QByteArray("name,url,username\n") << 0
                                            << QList<int>{0, 0, 0, 0, 0, 0, 0} << "";
        // With Note already on 7 before the choice, no automatic mapping happens and the start row
        // stays empty.
        QTest::newRow("a column the user set") << kChromeExport << 7 << QList<int>{0, 0, 7, 0, 0, 0, 0} << "";
    }

    void choosingAFileMapsByItsHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, userNote);
        const QString path = Write(QStringLiteral("export.csv"), bytes);
        FMain->cbxNote->setCurrentIndex(userNote);
        // In test mode the browse button takes this path instead of showing a dialog.
        FileDialog::SetNextFileName(path);
        QTest::mouseClick(FMain->sbtnCsvFile, Qt::LeftButton);
        QCOMPARE(FMain->edtCsvFile->text(), path);
        QTEST(Columns(*FMain), "columns");
        QTEST(FMain->edtStartRow->text(), "startRow");
    }

    void loadSaysWhatIsLeftOutWithoutABox()
    {
        FMain->OpenCsvFile(Write(QStringLiteral("chrome.csv"), kChromeExport));
        QVERIFY(FMain->btnLoad->isEnabled());
        QTest::mouseClick(FMain->btnLoad, Qt::LeftButton);
        QCOMPARE(FMain->Accounts().size(), size_t(2));
        QCOMPARE(FMain->Accounts()[0]->Title(), QStringLiteral("GitHub"));
        QCOMPARE(FMain->Accounts()[0]->Notes(), QStringLiteral("first"));
        QVERIFY(FMain->labLeftOut->isVisible());
        // Column F is totp, which no field takes.
        QCOMPARE(FMain->labLeftOut->text(), QStringLiteral("Column F holds text that will not be imported"));

        // Nothing left out: the notice goes.
        FMain->cbxDescription->setCurrentIndex(6);
        QTest::mouseClick(FMain->btnLoad, Qt::LeftButton);
        QVERIFY(!FMain->labLeftOut->isVisible());
        QCOMPARE(FMain->Accounts()[0]->Description(), QStringLiteral("seed"));
    }

    void fieldMapTakesTheHeaderAndKeepsOtherColumns()
    {
        // Columns: url 1, username 2, password 3, totp 4, extra 5, name 6, grouping 7.
        const QString path = Write(QStringLiteral("lastpass.csv"), "url,username,password,totp,extra,name,grouping\n"
                                                                   "https://a.example,ann,pw,seed,hello,A,Work\n");
        // Typed by hand: no automatic mapping; one column set already.
        FMain->edtCsvFile->setText(path);
        FMain->cbxName->setCurrentIndex(1);

        RunDialog([](TFieldMapForm& form) {
            auto* keep = form.findChild<QCheckBox*>(QStringLiteral("chkKeepOtherColumns"));
            QVERIFY(keep && !keep->isChecked());
            // From header replaces the Name choice set by hand (1) with the header's column (6).
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnFromHeader")), Qt::LeftButton);
            QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edtStartRow"))->text(), QStringLiteral("2"));
            QTest::mouseClick(keep, Qt::LeftButton);
            form.accept();
        });
        // A field without a column comes back from the dialog as a list without a selection.
        QCOMPARE(Columns(*FMain), (QList<int>{6, -1, 5, 7, 1, 2, 3}));
        QCOMPARE(FMain->edtStartRow->text(), QStringLiteral("2"));
        QVERIFY(FMain->KeepOtherColumns());

        QTest::mouseClick(FMain->btnLoad, Qt::LeftButton);
        QCOMPARE(FMain->Accounts().size(), size_t(1));
        // With Keep other columns ticked, totp, the one column no field takes, is added to the
        // note as "header: value" after the note's own text.
        QCOMPARE(FMain->Accounts()[0]->Notes(), QStringLiteral("hello\ntotp: seed"));
        QVERIFY(!FMain->labLeftOut->isVisible());

        // The box comes back ticked; Cancel keeps it so.
        RunDialog([](TFieldMapForm& form) {
            QVERIFY(form.findChild<QCheckBox*>(QStringLiteral("chkKeepOtherColumns"))->isChecked());
            form.reject();
        });
        QVERIFY(FMain->KeepOtherColumns());
    }

    void fromHeaderOnALineOfDataChangesNothing()
    {
        FMain->edtCsvFile->setText(Write(QStringLiteral("data.csv"), "GitHub,ann,pw\n"));
        FMain->cbxPassword->setCurrentIndex(3);
        RunDialog([](TFieldMapForm& form) {
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnFromHeader")), Qt::LeftButton);
            // From header on a line of data shows one information box and leaves the mapping and
            // the start row as they were.
            const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
            QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edtStartRow"))->text(), QString());
            form.accept();
        });
        // Only Password, set by hand before, keeps a column; every other field comes back without
        // a selection.
        QCOMPARE(Columns(*FMain), (QList<int>{-1, -1, -1, -1, -1, -1, 3}));
    }

private:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir->filePath(name);
        QFile file(path);
        // A failed open is not reported; the path is returned either way.
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Presses Field map and runs steps on the modal dialog once it is up.
    void RunDialog(const std::function<void(TFieldMapForm&)>& steps)
    {
        bool ran = false;
        QTimer::singleShot(0, FMain.get(), [&] {
            TFieldMapForm* form = nullptr;
            if (!QTest::qWaitFor([&] { return (form = qobject_cast<TFieldMapForm*>(QApplication::activeModalWidget())); }))
                return;
            steps(*form);
            // ran only shows that the dialog appeared and the steps finished. A check that fails
            // inside the steps is reported by QtTest on its own.
            ran = true;
            if (form->isVisible())
                form->reject();
        });
        QTest::mouseClick(FMain->btnFieldMap, Qt::LeftButton);
        QVERIFY(ran);
    }

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMainWin4Csv> FMain;
};

int main(int argc, char** argv)
{
    // The application object comes first, and test mode is on for message boxes and file dialogs
    // before any test runs.
    TApplication app(argc, argv);
    MessageBox::SetTestMode(true);
    FileDialog::SetTestMode(true);
    HeaderMapTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HeaderMapTest.moc"
