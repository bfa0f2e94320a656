/*
 * Tests CommandLine's argument handling and the window's start-up and drop paths for opening a CSV
 * file. Each test starts from a settings file whose stored folder, /stored/folder, differs from
 * any temporary folder, so DialogDir shows whether the opened file's folder replaced it. The file
 * named at start is applied only after the window is activated, following the settings read. A
 * missing file shows one error box and changes nothing. Drops are decided at drag enter, and the
 * window, not the file edit, handles the drop.
 */
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Main4Csv.h"
#include "app/Startup.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

// A CSV file named on the command line or dropped onto the window is taken as
// if it had been chosen with the file button.
class OpenFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void argumentNamesTheFile_data();
    void argumentNamesTheFile();
    void fileFromTheCommandLineIsChosenAfterTheSettings();
    void missingFileFromTheCommandLineFailsAndChangesNothing();
    void droppedFile_data();
    void droppedFile();

private:
    QString MakeFile(const QString& name) const;
    void ShowAndActivate();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TMainWin4Csv> FWindow;
};

void OpenFileTest::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // Without a valid folder every later path would be wrong.
    QVERIFY(FDir->isValid());
    // A stored folder that the opened file's folder must win over.
    QFile ini(FDir->filePath(QStringLiteral("csvtovmr.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Csv File]\nDir=/stored/folder/old.csv\n");
    ini.close();
    // The window reads this file at its first activation.
    FWindow = CreateWindows(ini.fileName());
}

void OpenFileTest::cleanup()
{
    FWindow.reset();
    FDir.reset();
    QCOMPARE(MessageBox::TakeShown().size(), 0);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Creates any missing subfolders first; if the file cannot be opened the path is still returned
// without content.
QString OpenFileTest::MakeFile(const QString& name) const
{
    const QString path = FDir->filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("name,login,password\nmail,ann,secret\n");
    return path;
}

void OpenFileTest::ShowAndActivate()
{
    FWindow->show();
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
}

void OpenFileTest::argumentNamesTheFile_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    // CsvFileArgument gets the arguments and "/home/u" as the current folder. A missing or empty
    // argument gives an empty name, a relative path is resolved and cleaned of "..", and a file
    // URL is decoded.
    QTest::newRow("no argument") << QStringList{QStringLiteral("csvtovmr")} << QString();
    QTest::newRow("empty argument") << QStringList{QStringLiteral("csvtovmr"), QString()} << QString();
    QTest::newRow("relative path against the current folder")
        << QStringList{QStringLiteral("csvtovmr"), QStringLiteral("in/../a b.csv")}
        << QStringLiteral("/home/u/a b.csv");
    QTest::newRow("absolute path") << QStringList{QStringLiteral("csvtovmr"), QStringLiteral("/data/x.csv")}
                                   << QStringLiteral("/data/x.csv");
    QTest::newRow("file URL with an escaped blank")
        << QStringList{QStringLiteral("csvtovmr"), QStringLiteral("file:///data/my%20file.csv")}
        << QStringLiteral("/data/my file.csv");
}

void OpenFileTest::argumentNamesTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(CsvFileArgument(arguments, QStringLiteral("/home/u")), expected);
}

void OpenFileTest::fileFromTheCommandLineIsChosenAfterTheSettings()
{
    const QString file = MakeFile(QStringLiteral("exports/accounts.csv"));
    // Before activation the edit stays empty; the file is applied after the settings, so its
    // "exports" folder wins over the stored folder.
    FWindow->OpenCsvFileAtStart(file);
    QVERIFY(FWindow->edtCsvFile->text().isEmpty());

    ShowAndActivate();
    QTRY_COMPARE(FWindow->edtCsvFile->text(), file);
    QVERIFY(FWindow->btnFieldMap->isEnabled());
    QCOMPARE(FWindow->DialogDir(), FDir->filePath(QStringLiteral("exports")));
}

void OpenFileTest::missingFileFromTheCommandLineFailsAndChangesNothing()
{
    // A missing file shows one error box, leaves the edit and field map button unchanged, and
    // keeps the stored folder.
    FWindow->OpenCsvFileAtStart(FDir->filePath(QStringLiteral("gone.csv")));
    ShowAndActivate();
    QTRY_COMPARE(FWindow->DialogDir(), QStringLiteral("/stored/folder"));

    const QList<MessageBox::Shown> shown = MessageBox::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front().kind, MessageBox::Kind::Error);
    QCOMPARE(shown.front().text, QStringLiteral("File does not exist."));
    QVERIFY(FWindow->edtCsvFile->text().isEmpty());
    QVERIFY(!FWindow->btnFieldMap->isEnabled());
}

void OpenFileTest::droppedFile_data()
{
    QTest::addColumn<QStringList>("urls"); // "@name" is a file made in the temporary folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one local file") << QStringList{QStringLiteral("@a.csv")} << true;
    QTest::newRow("a folder") << QStringList{QStringLiteral("@")} << false;
    QTest::newRow("two files") << QStringList{QStringLiteral("@a.csv"), QStringLiteral("@b.csv")} << false;
    QTest::newRow("a web address") << QStringList{QStringLiteral("http://127.0.0.1/a.csv")} << false;
    QTest::newRow("a missing file") << QStringList{QStringLiteral("file:///no/such/file.csv")} << false;
}

// Only a single, existing local file is accepted; a folder, two files, a web URL or a missing file
// are refused at drag enter.
void OpenFileTest::droppedFile()
{
    QFETCH(QStringList, urls);
    QFETCH(bool, accepted);
    ShowAndActivate();
    QTRY_COMPARE(FWindow->DialogDir(), QStringLiteral("/stored/folder"));

    QList<QUrl> list;
    QString firstFile;
    for (const QString& u : urls) {
        if (!u.startsWith(u'@')) {
            list << QUrl(u);
            continue;
        }
        // A bare "@" stands for the temporary folder itself; firstFile keeps the first file made.
        const QString path = u.size() == 1 ? FDir->path() : MakeFile(u.mid(1));
        list << QUrl::fromLocalFile(path);
        if (firstFile.isEmpty())
            firstFile = path;
    }
    QMimeData mime;
    mime.setUrls(list);
    // Dropped over the file edit, which must not paste the URL as text.
    const QPoint at = FWindow->edtCsvFile->mapTo(FWindow.get(), FWindow->edtCsvFile->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FWindow.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // The drop is sent even when the enter was refused, and a refused drop must change nothing.
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FWindow.get(), &drop);

    QCOMPARE(FWindow->edtCsvFile->text(), accepted ? firstFile : QString());
    QCOMPARE(FWindow->btnFieldMap->isEnabled(), accepted);
    QCOMPARE(FWindow->DialogDir(), accepted ? FDir->path() : QStringLiteral("/stored/folder"));
    // The edit must not accept drops itself, so the window handles the drop instead of the edit
    // pasting the URL as text.
    QVERIFY(!FWindow->edtCsvFile->acceptDrops());
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    MessageBox::SetTestMode(true);
    FileDialog::SetTestMode(true);
    OpenFileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "OpenFileTest.moc"
