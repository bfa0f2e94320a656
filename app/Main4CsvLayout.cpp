/*
 * Builds the main window's controls, gives them their texts, lays them out and wires their signals
 * to the handlers. CreateControls has to run before the other methods here, because they all use
 * the widget pointers it fills. ArrangeControls puts the upper panel, the divider, the lower panel
 * and the button row on one page inside a scroll area. It then sizes and centres the window with
 * PlaceOnScreen and orders Tab with SetUpTabChain. SetUpGrid and ConnectEvents both use
 * FAccountsModel, so that model has to exist before either runs.
 */
#include "app/AccountsModel.h"
#include "app/Main4Csv.h"
#include "core/ErrorText.h"
#include "widgets/ErrorBox.h"
#include "widgets/RowEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Set as the tooltip of all seven column choices in SetTexts.
const QString kColumnHint = QStringLiteral("Enter column A-Z or empty line");

// Each control is created with its parent, so the parent owns it, and takes its design name as its
// object name.
template <class W> W* Make(QWidget* parent, const char* name)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Index 0 is the empty "no column" entry and index n is the n-th letter, so the index doubles as a
// 1-based column number. For example, C is index 3. The field-map handler and MapColumnsFromHeader
// rely on this when they set a column number as the current index.
QComboBox* MakeColumnChoice(QWidget* parent, const char* name)
{
    auto* choice = Make<QComboBox>(parent, name);
    choice->addItem(QString());
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        choice->addItem(QString(QChar(letter)));
    // Shows 14 of the 27 entries at a time; the rest of the list scrolls.
    choice->setMaxVisibleItems(14);
    return choice;
}

// Gives the icon a 48 and a 128 pixel file; QIcon picks the closer one for each size it is asked
// to draw.
QIcon ProgramIcon()
{
    QIcon icon;
    for (const int size : {48, 128})
        icon.addFile(QStringLiteral(":/icons/csvtovmr-%1.png").arg(size), QSize(size, size));
    return icon;
}

// Used for the password and the access key: the text is masked, and the stylesheet property sets
// the masking character by its code point.
QLineEdit* MakeMaskedEdit(QWidget* parent, const char* name)
{
    auto* edit = Make<QLineEdit>(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return edit;
}
} // namespace

// Only creates and names the widgets, with their parents and the items of the lists; texts come
// from SetTexts and placement from ArrangeControls.
void TMainWin4Csv::CreateControls()
{
    setObjectName(QStringLiteral("MainWin4Csv"));

    panKeePass = Make<QWidget>(this, "panKeePass");
    lblCsvFile = Make<QLabel>(panKeePass, "lblCsvFile");
    edtCsvFile = Make<QLineEdit>(panKeePass, "edtCsvFile");
    sbtnCsvFile = Make<QToolButton>(panKeePass, "sbtnCsvFile");
    sbtnCsvFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    labSeparator = Make<QLabel>(panKeePass, "labSeparator");
    cbxSeparator = Make<QComboBox>(panKeePass, "cbxSeparator");
    for (const QString& item : kSeparatorItems)
        cbxSeparator->addItem(item);
    labCodePage = Make<QLabel>(panKeePass, "labCodePage");
    cbxCodePage = Make<QComboBox>(panKeePass, "cbxCodePage");
    for (const QString& item : kEncodingItems)
        cbxCodePage->addItem(item);

    // Parent of the start and end row edits and of the seven column choices.
    gbRowsCoumns = Make<QGroupBox>(panKeePass, "gbRowsCoumns");
    labStartRow = Make<QLabel>(gbRowsCoumns, "labStartRow");
    edtStartRow = MakeRowEdit(gbRowsCoumns, "edtStartRow");
    labEndRow = Make<QLabel>(gbRowsCoumns, "labEndRow");
    edtEndRow = MakeRowEdit(gbRowsCoumns, "edtEndRow");
    labName = Make<QLabel>(gbRowsCoumns, "labName");
    cbxName = MakeColumnChoice(gbRowsCoumns, "cbxName");
    labDescription = Make<QLabel>(gbRowsCoumns, "labDescription");
    cbxDescription = MakeColumnChoice(gbRowsCoumns, "cbxDescription");
    labNote = Make<QLabel>(gbRowsCoumns, "labNote");
    cbxNote = MakeColumnChoice(gbRowsCoumns, "cbxNote");
    labTags = Make<QLabel>(gbRowsCoumns, "labTags");
    cbxTags = MakeColumnChoice(gbRowsCoumns, "cbxTags");
    labServerAddress = Make<QLabel>(gbRowsCoumns, "labServerAddress");
    cbxServerAddress = MakeColumnChoice(gbRowsCoumns, "cbxServerAddress");
    labLoginName = Make<QLabel>(gbRowsCoumns, "labLoginName");
    cbxLoginName = MakeColumnChoice(gbRowsCoumns, "cbxLoginName");
    labPassword = Make<QLabel>(gbRowsCoumns, "labPassword");
    cbxPassword = MakeColumnChoice(gbRowsCoumns, "cbxPassword");

    shpDivLine = Make<QFrame>(this, "shpDivLine");
    shpDivLine->setFrameShape(QFrame::HLine);
    shpDivLine->setFrameShadow(QFrame::Plain);
    shpDivLine->setLineWidth(1);

    panVaultmere = Make<QWidget>(this, "panVaultmere");
    boxSafeBox = Make<QGroupBox>(panVaultmere, "boxSafeBox");
    // Inside the preview box so that the notice and the counts line can stand under it in the same
    // box.
    gridAccounts = Make<QTableView>(boxSafeBox, "gridAccounts");
    labVmrUrl = Make<QLabel>(panVaultmere, "labVmrUrl");
    edtVmrUrl = Make<QLineEdit>(panVaultmere, "edtVmrUrl");
    labVmrDomain = Make<QLabel>(panVaultmere, "labVmrDomain");
    edtVmrDomain = Make<QLineEdit>(panVaultmere, "edtVmrDomain");
    labVmrUsername = Make<QLabel>(panVaultmere, "labVmrUsername");
    edtVmrUsername = Make<QLineEdit>(panVaultmere, "edtVmrUsername");
    labVmrPswd = Make<QLabel>(panVaultmere, "labVmrPswd");
    edtVmrPswd = MakeMaskedEdit(panVaultmere, "edtVmrPswd");
    labVmrAccessKey = Make<QLabel>(panVaultmere, "labVmrAccessKey");
    edtVmrAccessKey = MakeMaskedEdit(panVaultmere, "edtVmrAccessKey");
    labSafeBox = Make<QLabel>(panVaultmere, "labSafeBox");
    edtSafeBox = Make<QLineEdit>(panVaultmere, "edtSafeBox");
    // Read-only. sbtnSafeboxesClick writes the chosen entry's text here, and ImportAccounts uses
    // that entry's id only while this text still matches it.
    edtSafeBox->setReadOnly(true);
    sbtnSafeboxes = Make<QToolButton>(panVaultmere, "sbtnSafeboxes");
    sbtnSafeboxes->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));

    btnFieldMap = Make<QPushButton>(this, "btnFieldMap");
    btnLoad = Make<QPushButton>(this, "btnLoad");
    btnImport = Make<QPushButton>(this, "btnImport");
    btnClose = Make<QPushButton>(this, "btnClose");
    // Created here but placed under the grid by ArrangeControls.
    labCounts = Make<QLabel>(boxSafeBox, "labCounts");

    // All four start disabled; rule A (CsvEntryChange) and rule B (VMREntryChange) turn them on
    // once their conditions hold.
    btnFieldMap->setEnabled(false);
    btnLoad->setEnabled(false);
    btnImport->setEnabled(false);
    sbtnSafeboxes->setEnabled(false);
}

void TMainWin4Csv::SetTexts()
{
    QCoreApplication::setApplicationName(kApplicationTitle);
    setWindowTitle(QStringLiteral("CSV to Vaultmere Importer 2.92"));
    setToolTip(QStringLiteral("Imports accounts to Vaultmere"));
    setWindowIcon(ProgramIcon());

    lblCsvFile->setText(QStringLiteral("CSV file"));
    edtCsvFile->setToolTip(QStringLiteral("Enter CSV filename to import"));
    sbtnCsvFile->setToolTip(QStringLiteral("Open CSV file"));
    labSeparator->setText(QStringLiteral("Field separator"));
    cbxSeparator->setToolTip(QStringLiteral("Enter CSV field separator"));
    labCodePage->setText(QStringLiteral("Encoding:"));
    cbxCodePage->setToolTip(QStringLiteral("Select code page"));
    gbRowsCoumns->setTitle(QStringLiteral(" Rows/Columns "));
    labStartRow->setText(QStringLiteral("StartRow"));
    edtStartRow->setToolTip(QStringLiteral("Enter start row. Empty line means begin of file"));
    labEndRow->setText(QStringLiteral("End Row"));
    edtEndRow->setToolTip(QStringLiteral("Enter end row. Empty line means end of file"));
    labName->setText(QStringLiteral("Name"));
    labDescription->setText(QStringLiteral("Description"));
    labNote->setText(QStringLiteral("Note"));
    labTags->setText(QStringLiteral("Tags:"));
    labServerAddress->setText(QStringLiteral("Addresss"));
    labLoginName->setText(QStringLiteral("Login"));
    labPassword->setText(QStringLiteral("\u25CF Password:"));
    // ColumnChoices has to return the seven combo boxes, so CreateControls must have run.
    for (QComboBox* choice : ColumnChoices())
        choice->setToolTip(kColumnHint);

    boxSafeBox->setTitle(QStringLiteral(" Safebox preview "));
    labVmrUrl->setText(QStringLiteral("VMR URL:"));
    edtVmrUrl->setToolTip(QStringLiteral("Enter URL of Vaultmere"));
    labVmrDomain->setText(QStringLiteral("VMR domain:"));
    edtVmrDomain->setToolTip(QStringLiteral("Enter Vaultmere domain"));
    labVmrUsername->setText(QStringLiteral("VMR username:"));
    edtVmrUsername->setToolTip(QStringLiteral("Enter Vaultmere username"));
    labVmrPswd->setText(QStringLiteral("VMR password:"));
    edtVmrPswd->setToolTip(QStringLiteral("Enter Vaultmere password"));
    labVmrAccessKey->setText(QStringLiteral("VMR access key:"));
    edtVmrAccessKey->setToolTip(QStringLiteral("Enter Vaultmere access key"));
    labSafeBox->setText(QStringLiteral("Target SafeBox:"));
    edtSafeBox->setToolTip(QStringLiteral("Enter name of safebox"));
    sbtnSafeboxes->setToolTip(QStringLiteral("Select safebox from list"));
    // Gives the counts line its first text together with the other texts.
    UpdateCounts();

    btnFieldMap->setText(QStringLiteral("&Field map..."));
    btnFieldMap->setToolTip(QStringLiteral("Map columns to VMR fields"));
    btnLoad->setText(QStringLiteral("&Load"));
    btnLoad->setToolTip(QStringLiteral("Load KeePass database"));
    btnImport->setText(QStringLiteral("&Import"));
    btnImport->setToolTip(QStringLiteral("Save tree to Vaultmere"));
    btnClose->setText(QStringLiteral("&Close"));
    btnClose->setToolTip(QStringLiteral("Close application"));
}

void TMainWin4Csv::ArrangeControls()
{
    // Upper panel: the file row, the separator and encoding row, then the rows
    // and columns in three columns of their own.
    auto* fileRows = new QGridLayout(panKeePass);
    fileRows->setContentsMargins(8, 8, 8, 4);
    fileRows->addWidget(lblCsvFile, 0, 0);
    fileRows->addWidget(edtCsvFile, 0, 1, 1, 4);
    fileRows->addWidget(sbtnCsvFile, 0, 5);
    fileRows->addWidget(labSeparator, 1, 0);
    fileRows->addWidget(cbxSeparator, 1, 1);
    fileRows->addWidget(labCodePage, 1, 2, Qt::AlignRight);
    fileRows->addWidget(cbxCodePage, 1, 3);
    // The rows-and-columns box spans the whole width under the two file rows.
    fileRows->addWidget(gbRowsCoumns, 2, 0, 1, 6);
    fileRows->setColumnStretch(4, 1);

    // Three groups of label and field pairs, at columns 0-1, 3-4 and 6-7. Columns 2 and 5 are gaps
    // of at least 24 pixels, and columns 2, 5 and 8 take the spare width. The fields therefore
    // keep their size while the groups spread apart.
    auto* columns = new QGridLayout(gbRowsCoumns);
    columns->setHorizontalSpacing(8);
    const auto place = [columns](QLabel* label, QWidget* field, int row, int column) {
        columns->addWidget(label, row, column);
        columns->addWidget(field, row, column + 1);
    };
    place(labStartRow, edtStartRow, 0, 0);
    place(labEndRow, edtEndRow, 1, 0);
    place(labName, cbxName, 0, 3);
    place(labDescription, cbxDescription, 1, 3);
    place(labNote, cbxNote, 2, 3);
    place(labTags, cbxTags, 3, 3);
    place(labServerAddress, cbxServerAddress, 0, 6);
    place(labLoginName, cbxLoginName, 1, 6);
    place(labPassword, cbxPassword, 2, 6);
    columns->setColumnMinimumWidth(2, 24);
    columns->setColumnMinimumWidth(5, 24);
    columns->setColumnStretch(2, 1);
    columns->setColumnStretch(5, 1);
    columns->setColumnStretch(8, 1);
    edtStartRow->setFixedWidth(90);
    edtEndRow->setFixedWidth(90);
    for (QComboBox* choice : ColumnChoices())
        choice->setMinimumWidth(60);
    // The upper panel never grows in height; extra height goes to the lower panel, which is added
    // with stretch 1 below.
    panKeePass->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Lower panel: the preview grows with the window; the login rows keep to
    // its bottom.
    auto* preview = new QVBoxLayout(boxSafeBox);
    preview->addWidget(gridAccounts);
    preview->addWidget(labCounts);
    // Row 0 holds the preview box over three columns and is the only stretching row. The login
    // pairs fill rows 1 to 6 under it.
    auto* lower = new QGridLayout(panVaultmere);
    lower->setContentsMargins(8, 4, 8, 4);
    lower->addWidget(boxSafeBox, 0, 0, 1, 3);
    const QList<QPair<QLabel*, QLineEdit*>> login = {
        {labVmrUrl, edtVmrUrl},   {labVmrDomain, edtVmrDomain},       {labVmrUsername, edtVmrUsername},
        {labVmrPswd, edtVmrPswd}, {labVmrAccessKey, edtVmrAccessKey}, {labSafeBox, edtSafeBox},
    };
    for (int i = 0; i < login.size(); ++i) {
        lower->addWidget(login[i].first, i + 1, 0);
        lower->addWidget(login[i].second, i + 1, 1);
    }
    // login.size() is 6, the row of the last pair, so the chooser button sits beside the Target
    // SafeBox field in column 2.
    lower->addWidget(sbtnSafeboxes, login.size(), 2);
    lower->setRowStretch(0, 1);
    lower->setColumnStretch(1, 1);

    // Not given a parent here; it joins the page through addLayout below.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 4, 8, 8);
    buttons->addWidget(btnFieldMap);
    buttons->addStretch(1);
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnImport);
    buttons->addWidget(btnClose);

    // The controls stand on one page inside a scroll area: on a screen too
    // small for them (or at a large font scale) the window still fits, and
    // the page scrolls to whichever control has the focus.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("panPage"));
    auto* window = new QVBoxLayout(page);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(panKeePass);
    window->addWidget(shpDivLine);
    window->addWidget(panVaultmere, 1);
    window->addLayout(buttons);
    // Enough of the preview to see a few accounts before the page scrolls.
    gridAccounts->setMinimumHeight(6 * (fontMetrics().height() + 6));

    auto* scroll = Make<QScrollArea>(this, "scrPage");
    scroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the page fills the view whenever the window is large enough. Scroll bars
    // appear only when the window falls below the page's minimum size.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(page);
    // Keeps the scroll area itself out of the Tab walk.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // Lays the page out at once, before PlaceOnScreen sizes and moves the window.
    window->activate();
    PlaceOnScreen();
    // Last, because every control in the chain has to exist and sit in its layout by then.
    SetUpTabChain();
}

// With no screen known, uses the design size and minimum and leaves the position alone.
void TMainWin4Csv::PlaceOnScreen()
{
    const QSize design(802, 749);
    const QSize designMinimum(700, 600);
    const QScreen* screen = this->screen();
    if (!screen) {
        setMinimumSize(designMinimum);
        resize(design);
        return;
    }
    // The frame the window manager adds is not known before the window is
    // shown; a title bar and borders of this size are common.
    const QSize frame(16, 48);
    // Example: an available area of 1366 by 728 leaves 1350 by 680 of room. The minimum becomes
    // 700 by 600 and the size 802 by 680. The framed size is 818 by 728, so the window moves to
    // 274 pixels from the area's left edge and to its top edge.
    const QSize room = screen->availableGeometry().size() - frame;
    // The design's minimum, but never more than the screen has: below the
    // page's own minimum the page scrolls.
    setMinimumSize(designMinimum.boundedTo(room));
    resize(design.boundedTo(room));
    // move() places the frame: centre the window as it will stand with one.
    const QRect area = screen->availableGeometry();
    const QSize framed = size() + frame;
    // std::max keeps the window from starting left of or above the available area when the framed
    // size is larger than it.
    move(area.x() + std::max(0, (area.width() - framed.width()) / 2),
         area.y() + std::max(0, (area.height() - framed.height()) / 2));
}

// The chain order and the order of the lists both follow the rows-and-columns box, which is read
// column by column. For that reason the start and end rows come before the seven column choices.
QList<QWidget*> TMainWin4Csv::TabChain() const
{
    // Top to bottom; in the rows-and-columns box column by column, each column
    // read downwards. A new control joins the list of its area.
    const QList<QWidget*> file = {edtCsvFile, sbtnCsvFile, cbxSeparator, cbxCodePage};
    const QList<QWidget*> rows = {edtStartRow, edtEndRow};
    const QList<QWidget*> columns = {cbxName,          cbxDescription, cbxNote,    cbxTags,
                                     cbxServerAddress, cbxLoginName,   cbxPassword};
    const QList<QWidget*> lower = {gridAccounts, edtVmrUrl,       edtVmrDomain, edtVmrUsername,
                                   edtVmrPswd,   edtVmrAccessKey, edtSafeBox,   sbtnSafeboxes};
    const QList<QWidget*> buttons = {btnFieldMap, btnLoad, btnImport, btnClose};
    return file + rows + columns + lower + buttons;
}

void TMainWin4Csv::SetUpTabChain()
{
    const QList<QWidget*> chain = TabChain();
    // Pairs each control with the next, so a chain of n controls needs n - 1 calls. Nothing here
    // links the last button back to the first control.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

// Needs FAccountsModel to exist; the grid only shows and selects rows, and ticking is left to the
// click and key handlers.
void TMainWin4Csv::SetUpGrid()
{
    gridAccounts->setModel(FAccountsModel);
    gridAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    gridAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control; the arrows move between rows.
    gridAccounts->setTabKeyNavigation(false);
    gridAccounts->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    gridAccounts->setWordWrap(false);
    gridAccounts->setCornerButtonEnabled(false);
    gridAccounts->viewport()->setToolTip(kGridHint);

    // Rows keep one height, so the view never measures a row's content: that
    // keeps a grid of many thousand accounts quick.
    QHeaderView* rows = gridAccounts->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);

    // Every column starts as wide as the tick marks need; the fitting spreads
    // the rest of the width over the text columns.
    QHeaderView* header = gridAccounts->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    // Fixed mode keeps the view from sizing columns on its own; the widths are set elsewhere.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setMinimumSectionSize(1);
    // Example: a tick mark 10 pixels wide gives 22, so the floor of 28 applies; a mark 20 pixels
    // wide gives 32.
    header->setDefaultSectionSize(std::max(28, fontMetrics().horizontalAdvance(kUntickedMark) + 12));
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TMainWin4Csv::ConnectEvents()
{
    // Only the file name and the column choices drive rule A here; the separator, encoding and row
    // edits are not connected to it.
    connect(edtCsvFile, &QLineEdit::textChanged, this, Guarded(this, &TMainWin4Csv::CsvEntryChange));
    for (QComboBox* choice : ColumnChoices())
        connect(choice, &QComboBox::currentIndexChanged, this, Guarded(this, &TMainWin4Csv::CsvEntryChange));
    for (QLineEdit* edit : {edtVmrUrl, edtVmrDomain, edtVmrUsername, edtVmrPswd, edtVmrAccessKey, edtSafeBox})
        connect(edit, &QLineEdit::textChanged, this, Guarded(this, &TMainWin4Csv::VMREntryChange));

    connect(sbtnCsvFile, &QToolButton::clicked, this, Guarded(this, &TMainWin4Csv::sbtnCsvFileClick));
    connect(btnLoad, &QPushButton::clicked, this, Guarded(this, &TMainWin4Csv::btnLoadClick));
    connect(btnFieldMap, &QPushButton::clicked, this, Guarded(this, &TMainWin4Csv::btnFieldMapClick));
    connect(btnClose, &QPushButton::clicked, this, Guarded(this, &TMainWin4Csv::btnCloseClick));
    connect(btnImport, &QPushButton::clicked, this, Guarded(this, &TMainWin4Csv::btnImportClick));
    connect(sbtnSafeboxes, &QToolButton::clicked, this, Guarded(this, &TMainWin4Csv::sbtnSafeboxesClick));
    // Model changes go through ScheduleCounts, not UpdateCounts, so the counts line is refreshed
    // later and not on every single change.
    connect(FAccountsModel, &QAbstractItemModel::dataChanged, this, [this] { ScheduleCounts(); });
    connect(FAccountsModel, &QAbstractItemModel::modelReset, this, [this] { ScheduleCounts(); });

    // The header click becomes row 0, which gridAccountsFixedCellClick takes as the header row.
    connect(gridAccounts->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunGuarded([this, column] { gridAccountsFixedCellClick(column, 0); }); });
    connect(gridAccounts, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The view counts rows from 0 but the handler counts the header as row 0, so view row r is
        // passed as r + 1. For example, the third account's row 2 becomes row 3, which is account
        // 2.
        RunGuarded([this, index] { gridAccountsFixedCellClick(index.column(), index.row() + 1); });
    });
    // The window's eventFilter then sees the grid's events and the lower panel's events before
    // those widgets handle them.
    gridAccounts->installEventFilter(this);
    panVaultmere->installEventFilter(this);
}
