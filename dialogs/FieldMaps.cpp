/*
 * Runs the field map dialog, where each column of a CSV file gets an account field and the start
 * and end rows are chosen over a preview of the file's first lines. SetParams fills the controls
 * from a TCsvParamRec and GetParams builds one back. The file is first read when the event loop
 * goes idle after the dialog is shown, or earlier by From header. It is read again whenever the
 * encoding changes, while a new separator only re-splits the lines held in FList. A left click or
 * a menu key on a cell opens one menu that sets the column's field or takes the cell's line as the
 * start or end row. FClicked keeps a second menu from opening while one is up.
 */
#include "dialogs/FieldMaps.h"

#include "dialogs/FieldMapGrid.h"
#include "dialogs/FieldMapModel.h"
#include "dialogs/PreviewLines.h"

#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/TextReader.h"
#include "model/Errors.h"
#include "widgets/ErrorBox.h"
#include "widgets/RowEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tags outside the fields. Tags 1 to 7 are the fields in the order of kFieldNames, so tag n stands
// for kFieldNames[n - 1].
constexpr int kTagNone = 0;
constexpr int kTagLine = 8;
constexpr int kTagStartRow = 9;
constexpr int kTagEndRow = 10;

// One menu entry: its object name, its caption with & before the access key, and the tag stored as
// the action's data.
struct TMenuItem
{
    const char* name;
    const char* caption;
    int tag;
};

// The items of the cell menu in the order shown; the separator line is tag 8.
constexpr std::array kMenuItems{
    TMenuItem{"pmiEmpty", "(none)", kTagNone},
    TMenuItem{"pmiName", "&Name", 1},
    TMenuItem{"pmiDescription", "&Description", 2},
    TMenuItem{"pmiNote", "No&te", 3},
    TMenuItem{"pmiTags", "Ta&gs", 4},
    TMenuItem{"pmiAddress", "&Address", 5},
    TMenuItem{"pmiLogin", "&Login", 6},
    TMenuItem{"pmiPassword", "&Password", 7},
    TMenuItem{"pmiLine", "", kTagLine},
    TMenuItem{"pmiStartRow", "&Start Row", kTagStartRow},
    TMenuItem{"pmiEndRow", "&End Row", kTagEndRow},
};

// Turns an out-of-range value into -1, which leaves the combo box with no item selected. With 3
// items, value 5 gives -1 and value 2 gives 2.
int ListPosition(int value, int count)
{
    return value >= 0 && value < count ? value : -1;
}

} // namespace

// The order matters: entry i pairs with entry i of the column arrays of ColInts, and with menu tag
// i + 1.
const std::array<QString, 7> TFieldMapForm::kFieldNames{
    QStringLiteral("Name"),    QStringLiteral("Description"), QStringLiteral("Note"),     QStringLiteral("Tags"),
    QStringLiteral("Address"), QStringLiteral("Login"),       QStringLiteral("Password"),
};

TFieldMapForm::TFieldMapForm(QWidget* AOwner) : QDialog(AOwner)
{
    CreateControls();
    FormCreate();
}

TFieldMapForm::~TFieldMapForm() = default;

void TFieldMapForm::CreateControls()
{
    setObjectName(QStringLiteral("FieldMapForm"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The model and every control take the dialog as parent, which deletes them with it.
    FModel = new TFieldMapModel(this);
    sgrMap = new TFieldMapGrid(this);
    sgrMap->setObjectName(QStringLiteral("sgrMap"));
    sgrMap->setModel(FModel);
    sgrMap->setMinimumSize(729, 201);

    const auto makeLabel = [this](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // Each list gets exactly three fixed entries and starts on the first.
    const auto makeList = [this](const char* name, const std::array<QString, 3>& items) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        list->setEditable(false);
        list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        for (const QString& item : items)
            list->addItem(item);
        list->setCurrentIndex(0);
        return list;
    };
    const auto makeRowEdit = [this](const char* name) {
        QLineEdit* edit = MakeRowEdit(this, name);
        edit->setFixedWidth(83);
        return edit;
    };

    labSeparator = makeLabel("labSeparator");
    cbxSeparator = makeList("cbxSeparator", kSeparatorItems);
    labCodePage = makeLabel("labCodePage");
    cbxCodePage = makeList("cbxCodePage", kEncodingItems);
    labStartRow = makeLabel("labStartRow");
    edtStartRow = makeRowEdit("edtStartRow");
    labEndRow = makeLabel("labEndRow");
    edtEndRow = makeRowEdit("edtEndRow");
    labSeparator->setBuddy(cbxSeparator);
    labCodePage->setBuddy(cbxCodePage);
    labStartRow->setBuddy(edtStartRow);
    labEndRow->setBuddy(edtEndRow);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);

    pmnMap = new QMenu(this);
    pmnMap->setObjectName(QStringLiteral("pmnMap"));
    for (const TMenuItem& item : kMenuItems) {
        // The separator also gets a name and a tag, so its place in the menu's actions stays in
        // step with kMenuItems.
        QAction* action = item.tag == kTagLine ? pmnMap->addSeparator() : pmnMap->addAction(QString());
        action->setObjectName(QString::fromLatin1(item.name));
        action->setData(item.tag);
    }

    // A zero-interval single shot fires once the event loop has handled what is already queued, so
    // the preview is read only after the dialog has been shown.
    ApplicationEvents = new QTimer(this);
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    ApplicationEvents->setSingleShot(true);
    ApplicationEvents->setInterval(0);

    auto* controls = new QGridLayout;
    controls->addWidget(labSeparator, 0, 0);
    controls->addWidget(cbxSeparator, 0, 1);
    controls->addWidget(labCodePage, 0, 2);
    controls->addWidget(cbxCodePage, 0, 3);
    controls->addWidget(labStartRow, 1, 0);
    controls->addWidget(edtStartRow, 1, 1, Qt::AlignLeft);
    controls->addWidget(labEndRow, 2, 0);
    controls->addWidget(edtEndRow, 2, 1, Qt::AlignLeft);
    controls->setColumnStretch(4, 1);
    controls->addWidget(btnOK, 2, 5);
    controls->addWidget(btnCancel, 2, 6);
    CreateHeaderControls(controls);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(sgrMap, 1);
    layout->addLayout(controls);

    // A fixed border: the design's client size, or more where the fonts need it.
    setFixedSize(QSize(749, 334).expandedTo(sizeHint()));

    // Links each control to the next, in the order TabChain lists them.
    const QList<QWidget*> chain = TabChain();
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Errors of the handlers go to the application's error box before they
    // could unwind through Qt's frames.
    connect(cbxCodePage, &QComboBox::currentIndexChanged, this, Guarded(this, &TFieldMapForm::cbxCodePageChange));
    connect(cbxSeparator, &QComboBox::currentIndexChanged, this, Guarded(this, &TFieldMapForm::cbxSeparatorChange));
    connect(ApplicationEvents, &QTimer::timeout, this, Guarded(this, &TFieldMapForm::ApplicationEventsIdle));
    connect(sgrMap, &TFieldMapGrid::MouseUp, this,
            [this](Qt::MouseButton button, QPoint pos, Qt::KeyboardModifiers shift) {
                RunGuarded([&] { sgrMapMouseUp(button, pos, shift); });
            });
    connect(sgrMap, &TFieldMapGrid::MenuKey, this, Guarded(this, &TFieldMapForm::sgrMapMenuKey));
    connect(pmnMap, &QMenu::triggered, this, [this](QAction* item) { RunGuarded([&] { pmiItemClick(item); }); });
    // Any close of the menu, whether an item was chosen or not, lets the next one open.
    connect(pmnMap, &QMenu::aboutToHide, this, [this] { FClicked = false; });
}

void TFieldMapForm::FormCreate()
{
    setWindowTitle(QStringLiteral("Field Map"));
    // Tool tips of controls without one of their own fall through to the window's.
    setToolTip(QStringLiteral("Map columns to VMR fields"));
    sgrMap->setToolTip(QStringLiteral("Click and select column type"));
    labSeparator->setText(QStringLiteral("Field separator:"));
    cbxSeparator->setToolTip(QStringLiteral("Enter CSV field separator"));
    labCodePage->setText(QStringLiteral("Encoding:"));
    cbxCodePage->setToolTip(QStringLiteral("Select Code page"));
    labStartRow->setText(QStringLiteral("Start Row:"));
    edtStartRow->setToolTip(QStringLiteral("Enter start row. Empty line means begin of file"));
    labEndRow->setText(QStringLiteral("End Row:"));
    edtEndRow->setToolTip(QStringLiteral("Enter end row. Empty line means end of file"));
    btnOK->setText(QStringLiteral("O&K"));
    btnCancel->setText(QStringLiteral("Cancel"));
    // The menu's actions were made in the order of kMenuItems.
    const QList<QAction*> actions = pmnMap->actions();
    for (size_t i = 0; i < kMenuItems.size(); ++i) {
        if (kMenuItems[i].tag != kTagLine)
            actions[qsizetype(i)]->setText(QString::fromUtf8(kMenuItems[i].caption));
    }
}

void TFieldMapForm::SetParams(const QString& AFilename, const TCsvParamRec& Params)
{
    FFileName = AFilename;
    {
        // Positions set here are the starting state, not the user's choice.
        const QSignalBlocker codePageBlocker(cbxCodePage);
        const QSignalBlocker separatorBlocker(cbxSeparator);
        cbxCodePage->setCurrentIndex(ListPosition(int(Params.CodePage), cbxCodePage->count()));
        cbxSeparator->setCurrentIndex(ListPosition(Params.ColInts.SepIdx, cbxSeparator->count()));
    }
    edtStartRow->setText(Params.FirstRowStr());
    edtEndRow->setText(Params.LastRowStr());

    // A field whose column is 0 or less stays unmapped, since SetColumnField ignores such columns.
    const std::array columns = Params.ColInts.Fields();
    for (size_t i = 0; i < columns.size(); ++i)
        SetColumnField(columns[i], kFieldNames[i]);
}

TCsvParamRec TFieldMapForm::GetParams() const
{
    TCsvParamRec params;
    params.ColInts.SepIdx = cbxSeparator->currentIndex();
    params.ColInts.CPIdx = cbxCodePage->currentIndex();
    params.FirstRow = RowNumberFromText(edtStartRow->text(), 0);
    params.LastRow = RowNumberFromText(edtEndRow->text(), TCsvParamRec::kLastRowEnd);

    const std::array columns = params.ColInts.FieldRefs();
    // Each field gets the column it is shown over, or -1 when no column carries it.
    for (size_t i = 0; i < columns.size(); ++i)
        *columns[i] = FindFieldColumn(kFieldNames[i]);
    // Called only after every field above has been filled in.
    params.Reconvert();
    return params;
}

void TFieldMapForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Started only until the first load; later shows find FLoaded set.
    if (!FLoaded)
        ApplicationEvents->start();
}

void TFieldMapForm::ApplicationEventsIdle()
{
    // From header may already have loaded the preview before the timer fired.
    if (FLoaded)
        return;
    FLoaded = true;
    ReloadPreview();
}

void TFieldMapForm::cbxCodePageChange()
{
    // A new encoding means the file must be read again.
    ReloadPreview();
}

void TFieldMapForm::cbxSeparatorChange()
{
    // A new separator only re-splits the lines already read; the file is not opened again.
    ClearPreview();
    FillPreview();
}

void TFieldMapForm::ReloadPreview()
{
    // Cleared before reading, so that when LoadLines throws, the grid is left empty and
    // FillPreview is not reached.
    ClearPreview();
    LoadLines(cbxCodePage->currentIndex());
    FillPreview();
}

void TFieldMapForm::ClearPreview()
{
    FModel->ClearPreview();
}

void TFieldMapForm::LoadLines(int CodePageIdx)
{
    // Lines of an earlier reading must not be shown again under an encoding
    // that failed, so a failure leaves nothing held.
    FList.clear();
    try {
        FList = ReadPreviewLines(FFileName, CodePageIdx, TFieldMapModel::kLines);
    } catch (const EEncodingError& error) {
        // The encoding error goes on with the code page hint added; other exceptions pass through
        // unchanged. Either way FList stays empty.
        throw EEncodingError(WithCodePageHint(error.Message()));
    }
}

void TFieldMapForm::FillPreview()
{
    QChar separator = SeparatorFromName(cbxSeparator->currentText());
    // A null character means the list names no separator.
    if (separator.isNull()) {
        // No choice: the separator of the first non-empty line, as a load detects it.
        const auto line = std::find_if(FList.begin(), FList.end(), [](const QString& text) {
            // A line that is empty or starts with a line break counts as empty.
            return !text.isEmpty() && text[0] != u'\r' && text[0] != u'\n';
        });
        // With no such line, a comma is used.
        separator = line == FList.end() ? QChar(u',') : DetectCsvSeparator(*line);
    }

    QList<QStringList> lines;
    QStringList hints;
    // The grid's line and column counts are passed as the limits of what is split.
    for (const TPreviewRow& row : PreviewRows(FList, separator, TFieldMapModel::kLines, TFieldMapModel::kColumns)) {
        // A record the loader rejects is shown as it stands, with the reason.
        lines << row.Fields;
        hints << (row.Fault == TCsvFault::None ? QString() : CsvFaultText(row.Fault, row.FaultLine));
    }
    FModel->SetPreview(lines, hints);
}

void TFieldMapForm::sgrMapMouseUp(Qt::MouseButton Button, QPoint Pos, [[maybe_unused]] Qt::KeyboardModifiers Shift)
{
    // Right and middle releases do nothing, and a release while a menu is already up opens no
    // second one.
    if (FClicked || Button != Qt::LeftButton)
        return;
    // A release outside any cell gives an invalid index, which OpenCellMenu ignores.
    OpenCellMenu(sgrMap->indexAt(Pos), Pos);
}

void TFieldMapForm::sgrMapMenuKey()
{
    if (FClicked)
        return;
    QModelIndex cell = sgrMap->currentIndex();
    // With no current cell, the menu opens for cell A1.
    if (!cell.isValid())
        cell = FModel->index(0, 0);
    sgrMap->scrollTo(cell);
    // Below the cell, where a menu opened by its key is expected.
    OpenCellMenu(cell, sgrMap->visualRect(cell).bottomLeft());
}

void TFieldMapForm::OpenCellMenu(const QModelIndex& cell, QPoint Pos)
{
    if (!cell.isValid())
        return;
    // The cell becomes current because pmiItemClick reads the column and line from the current
    // index.
    sgrMap->setCurrentIndex(cell);
    FClicked = true;
    // popup does not wait for a choice; FClicked stays set until aboutToHide clears it.
    pmnMap->popup(sgrMap->viewport()->mapToGlobal(Pos));
    // A menu that did not appear sends no aboutToHide to clear the flag, so it is cleared here.
    if (!pmnMap->isVisible())
        FClicked = false;
}

QList<QWidget*> TFieldMapForm::TabChain() const
{
    // The order Tab walks through the controls, from the grid to Cancel.
    return {sgrMap,        cbxSeparator,        cbxCodePage, edtStartRow, edtEndRow,
            btnFromHeader, chkKeepOtherColumns, btnOK,       btnCancel};
}

void TFieldMapForm::pmiItemClick(QAction* Sender)
{
    FClicked = false;
    const QModelIndex cell = sgrMap->currentIndex();
    if (!Sender || !cell.isValid())
        return;
    const int col = cell.column() + 1;
    const int line = cell.row() + 1;
    const int tag = Sender->data().toInt();
    if (tag == kTagNone)
        SetColumnField(col, QString());
    else if (tag >= 1 && tag <= int(kFieldNames.size()))
        SetColumnField(col, kFieldNames[size_t(tag - 1)]);
    else if (tag == kTagStartRow)
        edtStartRow->setText(QString::number(line));
    else if (tag == kTagEndRow)
        edtEndRow->setText(QString::number(line));
}

void TFieldMapForm::SetColumnField(int Col, const QString& FieldName)
{
    // Column numbers of 0 or less, as for an unmapped field, change nothing.
    if (Col <= 0)
        return;
    // A field sits over at most one column: moving Password from column 3 to column 5 first clears
    // column 3. An empty name just clears the column.
    if (!FieldName.isEmpty()) {
        const int current = FindFieldColumn(FieldName);
        if (current > 0)
            FModel->SetField(current, QString());
    }
    FModel->SetField(Col, FieldName);
}

int TFieldMapForm::FindFieldColumn(const QString& FieldName) const
{
    // Names compare without regard to case. The first matching column from A wins, and -1 means
    // none.
    for (int col = 1; col <= TFieldMapModel::kColumns; ++col) {
        if (FModel->Field(col).compare(FieldName, Qt::CaseInsensitive) == 0)
            return col;
    }
    return -1;
}
