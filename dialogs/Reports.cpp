/*
 * Builds the import report dialog: a read-only, non-wrapping, fixed-pitch text area above an O&K
 * and a Save failed rows button. The report itself lives in FReport. Each ReportError, ReportStop
 * or FinishReport call updates it first, then Render copies its styled runs into the text edit.
 * SetSource and AddFailedAccount collect what SaveFailedRows passes to WriteFailedRows. An event
 * filter on the window and on each control sees every key press, so that Enter, Esc and Ctrl+S
 * work whichever control has the focus.
 */
#include "dialogs/Reports.h"

#include "core/ErrorText.h"
#include "dialogs/DesktopFonts.h"
#include "dialogs/WindowPlacement.h"
#include "model/Errors.h"
#include "widgets/FileDialog.h"
#include "widgets/MessageBox.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// The client size that the fixed rectangles below are laid out for; resizeEvent measures growth
// against it.
constexpr int kClientWidth = 437;
constexpr int kClientHeight = 540;
const QRect kReportArea(8, 8, 420, 489);
const QRect kOkButton(176, 512, 75, 25);
const QRect kSaveButton(8, 512, 130, 25);

// A style that is none of Bold, Italic or Underline gives plain text.
QTextCharFormat FormatOf(TReportStyle style)
{
    QTextCharFormat format;
    format.setFontWeight(style == TReportStyle::Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style == TReportStyle::Italic);
    format.setFontUnderline(style == TReportStyle::Underline);
    return format;
}

QFont ReportFont()
{
    QFont font = DesktopFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    return font;
}

// The report lines up its columns with tabs: "OK:" takes two and "Errors:" one,
// a failure's name three, two or one by its length. They meet in one column
// only when a tab stop lies between 6.5 and 7 characters of the fixed font
// (the half inch the report was laid out for); Qt's default of 80 px does not.
qreal ReportTabStop(const QFont& font)
{
    // For example, if '0' advances 8 px, a tab stop falls every 54 px.
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0')) * 6.75;
}

// Keys that move the focus away from O&K instead of closing the window.
bool MovesFocus(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// A modifier pressed alone is half of a combination (Shift+Tab among them).
bool IsModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}
} // namespace

TReportWin::TReportWin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ReportWin"));
    resize(kClientWidth, kClientHeight);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnOK->setGeometry(kOkButton);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    btnSaveFailed = new QPushButton(this);
    btnSaveFailed->setObjectName(QStringLiteral("btnSaveFailed"));
    // Without this the button would become the default while it has the focus.
    btnSaveFailed->setAutoDefault(false);
    btnSaveFailed->setGeometry(kSaveButton);
    // Stays disabled until a failed account arrives after SetSource has given a file.
    btnSaveFailed->setEnabled(false);
    connect(btnSaveFailed, &QPushButton::clicked, this, &TReportWin::SaveFailedRows);

    memReport = new QTextEdit(this);
    memReport->setObjectName(QStringLiteral("memReport"));
    memReport->setGeometry(kReportArea);
    memReport->setReadOnly(true);
    memReport->setAcceptRichText(false);
    memReport->setLineWrapMode(QTextEdit::NoWrap);
    memReport->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    memReport->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const QFont font = ReportFont();
    memReport->document()->setDefaultFont(font);
    memReport->setFont(font);
    memReport->setTabStopDistance(ReportTabStop(font));
    setTabOrder(memReport, btnSaveFailed);
    setTabOrder(btnSaveFailed, btnOK);

    // The window sees every key before the control that has the focus.
    installEventFilter(this);
    btnOK->installEventFilter(this);
    btnSaveFailed->installEventFilter(this);
    memReport->installEventFilter(this);

    FormCreate();
}

void TReportWin::FormCreate()
{
    setWindowTitle(QStringLiteral("Report"));
    btnOK->setText(QStringLiteral("O&K"));
    btnSaveFailed->setText(QStringLiteral("Save failed rows…"));
}

void TReportWin::ClearReport()
{
    FReport.Clear();
    FShown.clear();
    memReport->clear();
    FSourceFile.clear();
    FParams = {};
    FFailed.clear();
    btnSaveFailed->setEnabled(false);
}

void TReportWin::SetSource(const QString& sourceFile, const TCsvParamRec& params)
{
    FSourceFile = sourceFile;
    FParams = params;
}

void TReportWin::AddFailedAccount(const TFailedAccount& account)
{
    FFailed.push_back(account);
    // An account added before SetSource, or with an empty file name, leaves the button disabled.
    btnSaveFailed->setEnabled(!FSourceFile.isEmpty());
}

void TReportWin::SaveFailedRows()
{
    // Ctrl+S reaches this method even while the button is disabled, so the same guard is repeated
    // here.
    if (FFailed.empty() || FSourceFile.isEmpty())
        return;
    const QString fileName = FileDialog::GetSaveFileName(this, ProposedFailedRowsFile(FSourceFile),
                                                         QStringLiteral("CSV files (*.csv);;All files (*)"));
    // An empty name means the file dialog was cancelled.
    if (fileName.isEmpty())
        return;
    try {
        WriteFailedRows(FSourceFile, FParams, FFailed, fileName);
    } catch (const Exception& error) {
        MessageBox::Error(this, kApplicationTitle, ErrorBoxText(error.Message()));
    }
}

void TReportWin::ReportError(const QString& name, const QString& text)
{
    FReport.ReportError(name, text);
    Render();
}

void TReportWin::ReportStop(const QString& reason)
{
    FReport.ReportStop(reason);
    Render();
}

void TReportWin::FinishReport(const QString& safeboxName, int ok, int errors, bool aborted)
{
    FReport.FinishReport(safeboxName, ok, errors, aborted);
    Render();
}

void TReportWin::Render()
{
    const QString& text = FReport.PlainText();
    // Counts the characters already shown. If the shown text is "AB" and the report is now "ABC",
    // only "C" is inserted.
    qsizetype from = FShown.size();
    // A header put in front by FinishReport breaks the prefix, so the whole report is drawn again.
    if (!text.startsWith(FShown)) {
        memReport->clear();
        from = 0;
    }
    QTextCursor cursor(memReport->document());
    cursor.movePosition(QTextCursor::End);
    qsizetype position = 0;
    for (const TReportRun& run : FReport.Runs()) {
        // Each run covers the range from position to end. A run that ends past from is inserted
        // from max(from, position). For example, "OK:\t" at 0–4 with from 2 inserts ":\t".
        const qsizetype end = position + run.Text.size();
        if (end > from)
            cursor.insertText(run.Text.mid(std::max(from, position) - position), FormatOf(run.Style));
        position = end;
    }
    FShown = text;
    // Puts the cursor back at the start, so the header shows first.
    memReport->moveCursor(QTextCursor::Start);
}

void TReportWin::FormKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
        accept();
}

void TReportWin::btnOKKeyDown(int key)
{
    if (!MovesFocus(key) && !IsModifier(key))
        accept();
}

bool TReportWin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isVisible()) {
        // Save is checked and consumed first, so that the key never reaches FormKeyDown or the
        // text edit.
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Save)) {
            SaveFailedRows();
            return true;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        FormKeyDown(key);
        // FormKeyDown may already have closed the window, so O&K's handler runs only while it is
        // still shown.
        if (isVisible() && watched == btnOK)
            btnOKKeyDown(key);
        // The key that closed the window is swallowed rather than passed on to the control.
        if (!isVisible())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TReportWin::resizeEvent(QResizeEvent* event)
{
    // The report follows all four edges; O&K keeps its distance to the right
    // and bottom edges, Save failed rows to the left and bottom ones.
    const int dw = width() - kClientWidth;
    // For example, a width of 537 gives dw 100, which moves O&K from x 176 to x 276 and widens the
    // report to 520.
    const int dh = height() - kClientHeight;
    memReport->setGeometry(kReportArea.adjusted(0, 0, dw, dh));
    btnOK->setGeometry(kOkButton.translated(dw, dh));
    btnSaveFailed->setGeometry(kSaveButton.translated(0, dh));
    QDialog::resizeEvent(event);
}

void TReportWin::showEvent(QShowEvent* event)
{
    FitOnScreen(this);
    CentreOverParent(this);
    memReport->setFocus();
    QDialog::showEvent(event);
}
