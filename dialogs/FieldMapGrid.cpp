/*
 * Draws the field map's preview grid and its two-band column header, and turns mouse releases and
 * menu keys into signals for the dialog. The header paints each section as the column's field
 * above its letter, both read from the model's header data, and doubles the section height so both
 * bands fit. The grid installs that header and sizes rows and headers from its font. It repaints
 * its corner button through an event filter with the same two-band drawing, leaving the upper band
 * empty.
 */
#include "dialogs/FieldMapGrid.h"

#include <QKeyEvent>

#include "dialogs/FieldMapModel.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

const QString TFieldMapGrid::kCornerText = QStringLiteral("R\\C");

TFieldMapHeader::TFieldMapHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignCenter);
}

// Takes the option by value and changes its rect and text for each band. The upper band gets half
// the height rounded down and the lower band the rest, so a 41 px section gives 20 and 21.
void TFieldMapHeader::PaintBands(QPainter* painter, const QWidget* widget, QStyleOptionHeader option,
                                 const QString& upper, const QString& lower)
{
    const QRect whole = option.rect;
    const int upperHeight = whole.height() / 2;
    option.textAlignment = Qt::AlignCenter;

    option.rect = QRect(whole.left(), whole.top(), whole.width(), upperHeight);
    option.text = upper;
    widget->style()->drawControl(QStyle::CE_Header, &option, painter, widget);

    option.rect = QRect(whole.left(), whole.top() + upperHeight, whole.width(), whole.height() - upperHeight);
    option.text = lower;
    widget->style()->drawControl(QStyle::CE_Header, &option, painter, widget);
}

void TFieldMapHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    // Without a model, both bands are drawn empty.
    const QString field = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : "";
    const QString letter =
        model() ? model()->headerData(logicalIndex, orientation(), TFieldMapModel::LetterRole).toString() : "";
    PaintBands(painter, this, option, field, letter);
}

QSize TFieldMapHeader::sectionSizeFromContents(int logicalIndex) const
{
    // Twice the style's height for one line of text, so each band gets a normal header's height.
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.setHeight(2 * size.height());
    return size;
}

TFieldMapGrid::TFieldMapGrid(QWidget* parent) : QTableView(parent)
{
    setHorizontalHeader(new TFieldMapHeader(this));
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows keep one height, the font's line height plus 6 px, and cannot be dragged.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Wide enough for the corner text, which is drawn over the corner button at the top of this
    // header.
    verticalHeader()->setMinimumWidth(fontMetrics().horizontalAdvance(kCornerText) + 16);
    horizontalHeader()->setDefaultSectionSize(fontMetrics().horizontalAdvance(QStringLiteral("Description")) + 16);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setShowGrid(true);
    setWordWrap(false);
    // Tab leaves the grid for the next control instead of walking its cells.
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);

    // The corner where the two headers meet is a button of the view's own; it
    // gets the corner cell's text painted over it.
    FCorner = findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // Only the first direct child button is watched; when none is found, the corner keeps the
    // style's own drawing.
    if (FCorner)
        FCorner->installEventFilter(this);
}

void TFieldMapGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    // Sent for every release, whatever the view did with it.
    emit MouseUp(event->button(), event->position().toPoint(), event->modifiers());
}

void TFieldMapGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is dropped, so the keypad's Enter counts as a plain Enter.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool menuKey = (mods == Qt::NoModifier && (key == Qt::Key_Space || key == Qt::Key_Return ||
                                                     key == Qt::Key_Enter || key == Qt::Key_Menu)) ||
                         (mods == Qt::ShiftModifier && key == Qt::Key_F10);
    if (!menuKey) {
        // Every other key keeps the table's own handling, such as the arrows moving the current
        // cell.
        QTableView::keyPressEvent(event);
        return;
    }
    // Taken here, so Enter does not reach the dialog's default button.
    event->accept();
    emit MenuKey();
}

bool TFieldMapGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FCorner && event->type() == QEvent::Paint) {
        QPainter painter(FCorner);
        QStyleOptionHeader option;
        option.initFrom(FCorner);
        // The button is disabled so that a click on it does nothing; its text
        // is still the grid's own and is drawn as such.
        option.state |= QStyle::State_Enabled;
        // The active colour group keeps the corner text in active colours even while the window is
        // inactive.
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.rect = FCorner->rect();
        option.position = QStyleOptionHeader::OnlyOneSection;
        TFieldMapHeader::PaintBands(&painter, FCorner, option, QString(), kCornerText);
        // Returning true stops the button's own paint, so it does not draw over the text.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}
