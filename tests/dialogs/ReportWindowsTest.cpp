/*
 * Qt Test checks for the import report dialog TReportWin and the progress dialog TExportingStatus.
 * A report is built by calling ReportError for each failed name and then FinishReport, and it is
 * read back from the memReport document through Lines. Key and save tests run the dialog modally
 * with exec(). A zero-delay timer acts from inside the dialog's event loop, records whether the
 * dialog is still visible, and rejects it so that exec() returns. saveFailedRows switches
 * FileDialog into test mode and queues the file name it should return, so no real file dialog
 * opens.
 */
#include "dialogs/Reports.h"
#include "dialogs/StatusWin.h"
#include "widgets/FileDialog.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTemporaryDir>
#include <QTimer>

namespace {
// The report's text with each character's style as one letter: p plain, b
// bold, i italic, u underlined (line ends are not characters of a block).
QStringList Lines(const QTextDocument* document, QStringList* styles)
{
    // Each block gives one entry in both lists. A fragment's length equals its text length, so the
    // style string lines up with the text one character at a time.
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString text;
        QString style;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Bold is checked before italic and italic before underline, so a bold italic run is
            // recorded as 'b'.
            const QChar mark = format.fontWeight() >= QFont::Bold ? u'b'
                               : format.fontItalic()              ? u'i'
                               : format.fontUnderline()           ? u'u'
                                                                  : u'p';
            text += it.fragment().text();
            style += QString(it.fragment().length(), mark);
        }
        lines << text;
        // Styles are appended to whatever the caller passed in, so the caller must start with an
        // empty list.
        styles->append(style);
    }
    return lines;
}
} // namespace

class ReportWindowsTest : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportKeys_data();
    void reportKeys();
    void saveFailedRows_data();
    void saveFailedRows();
    void reportColumns();
    void reportResize();
    void progressWindow();
};

// In each row the Errors count is names.size(), and the OK count is always 2 (see reportText).
// "Imported to Box" is 15 characters: 12 plain ones and then "Box" in bold.
void ReportWindowsTest::reportText_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("aborted");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("styles");

    // Name lengths 5, 6, 12 and 13 and an empty name choose the tab filler.
    QTest::newRow("failures") << QStringList{"abcde", "abcdef", "abcdefghijkl", "abcdefghijklm", ""} << false
                              << QStringList{"Imported to Box", "", "OK:\t\t2", "Errors:\t5", "", "Details:", "",
                                             "abcde:\t\t\tE", "abcdef:\t\tE", "abcdefghijkl:\t\tE",
                                             "abcdefghijklm:\tE", ":\t\t\tE", ""}
                              << QStringList{"ppppppppppppbbb", "", "bbbbbb", "bbbbbbbbb", "", "uuuuuuuu", "",
                                             "pppppppppi", QString(10, u'i'), QString(16, u'i'), QString(16, u'i'),
                                             "iiiii", ""};
    // When the run is aborted with no failures, an empty details line comes before the bold
    // 24-character banner.
    QTest::newRow("aborted without failures")
        << QStringList{} << true
        << QStringList{"Imported to Box", "", "OK:\t\t2", "Errors:\t0", "", "Details:", "", "",
                       "**** Broken by user ****", ""}
        << QStringList{"ppppppppppppbbb", "", "bbbbbb", "bbbbbbbbb", "", "uuuuuuuu", "", "",
                       QString(24, u'b'), ""};
    // When the run is aborted after a failure, the failure line comes first, then an empty line,
    // then the banner.
    QTest::newRow("aborted after a failure")
        << QStringList{"x"} << true
        << QStringList{"Imported to Box", "", "OK:\t\t2", "Errors:\t1", "", "Details:", "", "x:\t\t\tE", "",
                       "**** Broken by user ****", ""}
        << QStringList{"ppppppppppppbbb", "", "bbbbbb", "bbbbbbbbb", "", "uuuuuuuu", "", "pppppi", "",
                       QString(24, u'b'), ""};
}

// The report as the window shows it, read back from its document, after a
// second report has replaced a first one.
void ReportWindowsTest::reportText()
{
    QFETCH(QStringList, names);
    QFETCH(bool, aborted);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, styles);

    // A first report followed by ClearReport must leave the text empty; otherwise the second
    // report would be appended after the old one.
    TReportWin report;
    report.ReportError(QStringLiteral("earlier"), QStringLiteral("run"));
    report.FinishReport(QStringLiteral("Old"), 9, 9, true);
    report.ClearReport();
    QCOMPARE(report.memReport->toPlainText(), QString());

    for (const QString& name : names)
        report.ReportError(name, QStringLiteral("E"));
    // A fixed OK count of 2 and one error per name give the "OK:\t\t2" and "Errors:\tN" lines the
    // data rows expect.
    report.FinishReport(QStringLiteral("Box"), 2, int(names.size()), aborted);

    QStringList shownStyles;
    QCOMPARE(Lines(report.memReport->document(), &shownStyles), lines);
    QCOMPARE(shownStyles, styles);
    QVERIFY(report.memReport->isReadOnly());
    QCOMPARE(report.memReport->lineWrapMode(), QTextEdit::NoWrap);
    // Fixed-width: the report's columns line up. (Some monospaced fonts do not
    // say so of themselves, so the widths are what counts.)
    const QFontMetrics metrics(report.memReport->document()->defaultFont());
    // A narrow and a wide glyph having the same advance shows that the font is fixed-pitch in
    // practice.
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("iiii")), metrics.horizontalAdvance(QStringLiteral("WWWW")));
    QCOMPARE(report.memReport->document()->defaultFont().family(),
             QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

void ReportWindowsTest::reportKeys_data()
{
    // "closes" means the key click ends exec() with Accepted, and the dialog is no longer visible
    // afterwards.
    QTest::addColumn<bool>("onButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("Enter in the text") << false << int(Qt::Key_Return) << true;
    QTest::newRow("Esc in the text") << false << int(Qt::Key_Escape) << true;
    QTest::newRow("a letter in the text") << false << int(Qt::Key_A) << false;
    QTest::newRow("Enter on O&K") << true << int(Qt::Key_Return) << true;
    QTest::newRow("Esc on O&K") << true << int(Qt::Key_Escape) << true;
    QTest::newRow("a letter on O&K") << true << int(Qt::Key_A) << true;
    QTest::newRow("F5 on O&K") << true << int(Qt::Key_F5) << true;
    QTest::newRow("Tab on O&K moves on") << true << int(Qt::Key_Tab) << false;
    QTest::newRow("an arrow on O&K moves on") << true << int(Qt::Key_Down) << false;
    QTest::newRow("Shift alone on O&K") << true << int(Qt::Key_Shift) << false;
}

// Enter and Esc close the report wherever the focus is; on O&K any key closes
// it but those that move the focus.
void ReportWindowsTest::reportKeys()
{
    QFETCH(bool, onButton);
    QFETCH(int, key);
    QFETCH(bool, closes);

    TReportWin report;
    report.FinishReport(QStringLiteral("Box"), 1, 0, false);
    bool textHadFocus = false;
    bool stillOpen = true;
    // The zero-delay timer fires only once exec() is running, so the dialog is shown and has its
    // initial focus, which must be on the text.
    QTimer::singleShot(0, &report, [&] {
        textHadFocus = report.focusWidget() == report.memReport;
        QWidget* target = report.memReport;
        if (onButton) {
            report.btnOK->setFocus();
            target = report.btnOK;
        }
        QTest::keyClick(target, Qt::Key(key));
        // A key that did not close the dialog is followed by reject(), so exec() still returns. In
        // that case the result is Rejected, and that is how the test tells the two cases apart.
        stillOpen = report.isVisible();
        if (stillOpen)
            report.reject();
    });
    const int result = report.exec();

    QVERIFY(textHadFocus);
    QCOMPARE(!stillOpen, closes);
    // Every closing key accepts the dialog; none of them rejects it.
    QCOMPARE(result, closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

void ReportWindowsTest::saveFailedRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("failures");
    QTest::addColumn<bool>("chosen");

    // "how" selects the button ("button"), Ctrl+S on the text ("text") or Ctrl+S on O&K ("ok").
    QTest::newRow("button") << "button" << true << true;
    QTest::newRow("Ctrl+S in the text") << "text" << true << true;
    QTest::newRow("Ctrl+S on O&K") << "ok" << true << true;
    // An empty queued name stands for a cancelled save dialog, so no file is written.
    QTest::newRow("dialog cancelled") << "ok" << true << false;
    QTest::newRow("Ctrl+S on O&K, nothing failed") << "ok" << false << true;
}

// Save failed rows (the button or Ctrl+S, wherever the focus is) proposes
// "<source>-failed.csv" beside the source, writes the failed records there and
// leaves the report open.
void ReportWindowsTest::saveFailedRows()
{
    QFETCH(QString, how);
    QFETCH(bool, failures);
    QFETCH(bool, chosen);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("accounts.csv"));
    const QString target = dir.filePath(QStringLiteral("again.csv"));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Name,Login\r\nMail,jan\r\nBank,jn\r\n");
    }
    TCsvParamRec params;
    params.Separator = u',';
    // The source's first line is the header "Name,Login". The expected output keeps that header
    // and the "Bank,jn" line, which is the third line, and drops "Mail,jan".
    params.FirstRow = 2;
    params.LastRow = TCsvParamRec::kLastRowEnd;

    // In test mode GetSaveFileName returns the queued name and records the proposed name instead
    // of opening a dialog.
    FileDialog::SetTestMode(true);
    FileDialog::SetNextFileName(chosen ? target : QString());
    TReportWin report;
    report.ClearReport();
    report.SetSource(source, params);
    if (failures)
        report.AddFailedAccount({3, 3, QStringLiteral("Bank"), QStringLiteral("Account name is not unique")});
    report.FinishReport(QStringLiteral("Box"), 1, failures ? 1 : 0, false);
    // The button is enabled only when at least one failed account was added.
    QCOMPARE(report.btnSaveFailed->isEnabled(), failures);
    QCOMPARE(report.btnSaveFailed->text(), QStringLiteral("Save failed rows…"));

    bool stillOpen = false;
    QTimer::singleShot(0, &report, [&] {
        if (how == QStringLiteral("button")) {
            report.btnSaveFailed->click();
        } else {
            QWidget* target = how == QStringLiteral("ok") ? static_cast<QWidget*>(report.btnOK) : report.memReport;
            target->setFocus();
            QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
        }
        stillOpen = report.isVisible();
        // The dialog is always rejected here, after its visibility has been recorded, so exec()
        // returns whichever way the save went.
        report.reject();
    });
    report.exec();

    QVERIFY(stillOpen);
    // With no failures nothing is proposed, because Ctrl+S never reaches the file dialog.
    QCOMPARE(FileDialog::LastProposedName(), failures ? dir.filePath(QStringLiteral("accounts-failed.csv")) : QString());
    QFile written(target);
    QCOMPARE(written.exists(), failures && chosen);
    if (written.exists()) {
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("Name,Login\r\nBank,jn\r\n"));
        // The reasons file is named after the chosen target "again.csv", not after the source.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("again.reasons.txt"))));
    }
    // Empties the queue and the proposal for the next row.
    while (!FileDialog::GetSaveFileName(nullptr, QString(), QString()).isEmpty()) {
    }
}

// The counts stand in one column, and so do the failure texts, whatever the
// tab filler each line took.
void ReportWindowsTest::reportColumns()
{
    TReportWin report;
    // With their colons these names are 6, 7, 13 and 14 characters long, so the lines take three,
    // two, two and one tab respectively.
    for (const char* name : {"abcde", "abcdef", "abcdefghijkl", "abcdefghijklm"})
        report.ReportError(QString::fromLatin1(name), QStringLiteral("E"));
    report.FinishReport(QStringLiteral("Box"), 2, 4, false);
    // The window is shown so that the text is laid out; cursorRect gives pixel positions only once
    // layout has happened.
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));

    // The x of the first character after the line's last tab.
    const auto columnOf = [&](int blockNumber) {
        const QTextBlock block = report.memReport->document()->findBlockByNumber(blockNumber);
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + int(block.text().lastIndexOf(u'\t')) + 1);
        return report.memReport->cursorRect(cursor).left();
    };
    // Block 2 is the OK line and block 3 is the Errors line. Blocks 7 to 10 are the four failure
    // lines, after the title, a blank line, the counts, a blank line, "Details:" and another blank
    // line.
    QCOMPARE(columnOf(2), columnOf(3));
    const int failures = columnOf(7);
    QVERIFY(failures > columnOf(2));
    for (int line = 8; line <= 10; ++line)
        QCOMPARE(columnOf(line), failures);
}

// Enlarged, the text grows with the window and O&K keeps its distance to the
// bottom-right corner.
void ReportWindowsTest::reportResize()
{
    TReportWin report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    const QRect text = report.memReport->geometry();
    // The offset from O&K's bottom-right corner to the window's bottom-right corner, which must
    // survive the resize.
    const QPoint corner = report.rect().bottomRight() - report.btnOK->geometry().bottomRight();

    report.resize(report.width() + 150, report.height() + 90);
    // QTRY_COMPARE is used because the layout applies the new size only after the resize event has
    // been processed.
    QTRY_COMPARE(report.memReport->width(), text.width() + 150);
    QCOMPARE(report.memReport->height(), text.height() + 90);
    QCOMPARE(report.memReport->pos(), text.topLeft());
    QCOMPARE(report.rect().bottomRight() - report.btnOK->geometry().bottomRight(), corner);
    // The report can be maximised but not minimised.
    QVERIFY(report.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!report.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

// Abort only raises the flag; the window stays up and floats on top.
void ReportWindowsTest::progressWindow()
{
    TExportingStatus status;
    QCOMPARE(status.windowTitle(), QStringLiteral("Importing"));
    QCOMPARE(status.btnAbort->text(), QStringLiteral("Abort"));
    QCOMPARE(status.labOK->text(), QStringLiteral("OK:"));
    QCOMPARE(status.labError->text(), QStringLiteral("Error:"));
    QVERIFY(status.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!status.Aborted);

    status.show();
    QVERIFY(QTest::qWaitForWindowExposed(&status));
    // A second click must neither close the window nor clear the flag.
    QTest::mouseClick(status.btnAbort, Qt::LeftButton);
    QTest::mouseClick(status.btnAbort, Qt::LeftButton);
    QVERIFY(status.Aborted);
    QVERIFY(status.isVisible());
    // Aborting does not touch the account and count labels, which keep their initial text.
    QCOMPARE(status.stAccount->text(), QStringLiteral("..."));
    QCOMPARE(status.stOK->text(), QStringLiteral("0"));
}

QTEST_MAIN(ReportWindowsTest)
#include "ReportWindowsTest.moc"
