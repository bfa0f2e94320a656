#include "dialogs/SafeBoxesWin.h"

#include "dialogs/SafeBoxFrame.h"
#include "dialogs/WindowPlacement.h"

#include <QEvent>
#include <QListWidget>
#include <QPushButton>

TSafeBoxList::TSafeBoxList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SafeBoxList"));
    BuildSafeBoxFrame(this, lbSafeBoxes, btnOK, btnCancel);

    lbSafeBoxes->setSelectionMode(QAbstractItemView::SingleSelection);
    lbSafeBoxes->setSortingEnabled(false);
    lbSafeBoxes->setFont(SafeBoxListFont());
    // A double-click is seen on the list's viewport, so that one on the empty
    // area below the entries counts as well.
    lbSafeBoxes->viewport()->installEventFilter(this);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    FormCreate();
}

void TSafeBoxList::FormCreate()
{
    SetSafeBoxFrameTexts(this, btnOK, btnCancel);
}

void TSafeBoxList::SetEntries(const TSafeboxList& entries)
{
    lbSafeBoxes->clear();
    for (const TSafeboxEntry& entry : entries) {
        auto* item = new QListWidgetItem(entry.Text, lbSafeBoxes);
        item->setData(Qt::UserRole, entry.Id);
        item->setSizeHint(QSize(-1, SafeBoxItemHeight(lbSafeBoxes, 15)));
    }
    if (lbSafeBoxes->count() > 0)
        lbSafeBoxes->setCurrentRow(0);
    lbSafeBoxes->setFocus();
}

std::optional<QString> TSafeBoxList::SelectedText() const
{
    const int row = lbSafeBoxes->currentRow();
    if (row < 0 || row >= lbSafeBoxes->count())
        return std::nullopt;
    return lbSafeBoxes->item(row)->text();
}

void TSafeBoxList::lbSafeBoxesDblClick()
{
    if (lbSafeBoxes->count() > 0)
        accept();
}

bool TSafeBoxList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lbSafeBoxes->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The first click of the pair has already selected the entry under the
        // pointer (or left the selection alone below the entries).
        lbSafeBoxesDblClick();
    }
    return QDialog::eventFilter(watched, event);
}

void TSafeBoxList::showEvent(QShowEvent* event)
{
    CentreOverParent(this);
    lbSafeBoxes->setFocus();
    QDialog::showEvent(event);
}
