#include "app/Main4Csv.h"
#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "dialogs/StatusWin.h"
#include "tests/app/WindowTestSupport.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

// Run once per screen: the offscreen platform's screen size and the font DPI
// come from the environment that the test is started with.
class ScreenFitTest : public QObject
{
    Q_OBJECT

private slots:
    void mainWindowFitsTheScreen();
    void secondaryWindowsOpenOverTheMainWindow();
    void progressLabelsStandInLineWithTheirCounts();
};

namespace {
QRect Area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// The part of a control that the window shows.
bool WhollyInside(const QWidget* control, const QWidget* window)
{
    const QRect rect(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->rect().contains(rect);
}
} // namespace

void ScreenFitTest::mainWindowFitsTheScreen()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    qInfo() << "screen" << Area() << "font DPI" << qgetenv("QT_FONT_DPI") << "window" << main.frameGeometry()
            << "minimum" << main.minimumSize();

    QVERIFY(Area().contains(main.frameGeometry()));
    QVERIFY(main.minimumWidth() <= Area().width() && main.minimumHeight() <= Area().height());
    // The design's size where the screen has room for it, never less than the design's minimum there.
    if (Area().width() >= 1000 && Area().height() >= 900)
        QVERIFY(main.width() >= 802 && main.height() >= 749);
    QVERIFY(main.minimumWidth() >= std::min(700, Area().width()));

    // Tab reaches every control and brings it into sight, also where the
    // window is smaller than its page.
    QVERIFY(QTest::qWaitForWindowActive(&main));
    const QList<QWidget*> chain = main.TabChain();
    for (QWidget* control : chain)
        control->setEnabled(true);
    chain.front()->setFocus();
    for (QWidget* control : chain) {
        QTRY_COMPARE(QApplication::focusWidget(), control);
        QVERIFY2(WhollyInside(control, &main), qPrintable(control->objectName()));
        QTest::keyClick(control, Qt::Key_Tab);
    }
    QVERIFY(main.gridAccounts->height() > 3 * main.gridAccounts->fontMetrics().height());
}

void ScreenFitTest::secondaryWindowsOpenOverTheMainWindow()
{
    TWindowsUnderTest windows;
    TMainWin4Csv& main = *windows.main;
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QList<QWidget*> secondary = {main.SafeBoxList(), main.NoBoxWin(), main.ExportingStatus(), main.ReportWin()};
    for (QWidget* window : secondary) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect frame = window->frameGeometry();
        QVERIFY2(Area().contains(frame), qPrintable(window->objectName()));
        // Centred over the main window, as far as the screen lets it be.
        const QPoint off = frame.center() - main.frameGeometry().center();
        const bool centredAcross =
            std::abs(off.x()) <= 1 || frame.left() == Area().left() || frame.right() == Area().right();
        const bool centredDown =
            std::abs(off.y()) <= 1 || frame.top() == Area().top() || frame.bottom() == Area().bottom();
        QVERIFY2(centredAcross && centredDown, qPrintable(window->objectName()));
        window->hide();
    }
}

void ScreenFitTest::progressLabelsStandInLineWithTheirCounts()
{
    TWindowsUnderTest windows;
    TExportingStatus* status = windows.main->ExportingStatus();
    status->show();
    QVERIFY(QTest::qWaitForWindowExposed(status));
    QCOMPARE(status->font(), QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    const QList<QPair<QLabel*, QLabel*>> rows = {{status->labOK, status->stOK}, {status->labError, status->stError}};
    for (const auto& [label, value] : rows) {
        QCOMPARE(label->font(), value->font());
        QCOMPARE(label->geometry().center().y(), value->geometry().center().y());
        QVERIFY(label->geometry().right() < value->geometry().left());
    }
    for (QWidget* control : QList<QWidget*>{status->stAccount, status->btnAbort, status->labError, status->stError})
        QVERIFY2(WhollyInside(control, status), qPrintable(control->objectName()));
    status->hide();
}

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"
