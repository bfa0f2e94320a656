#include "dialogs/SafeBoxesWin.h"

#include "dialogs/SafeBoxFrame.h"
#include "dialogs/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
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

    labNotice = new QLabel(this);
    labNotice->setObjectName(QStringLiteral("labNotice"));
    // The error comes from the server: never read as markup.
    labNotice->setTextFormat(Qt::PlainText);
    labNotice->setWordWrap(true);
    labNotice->setStyleSheet(QStringLiteral("color: #a00000;"));
    labNotice->setGeometry(8, 249, 257, 64);
    labNotice->hide();

    FormCreate();
}

void TSafeBoxList::FormCreate()
{
    SetSafeBoxFrameTexts(this, btnOK, btnCancel);
}

QString TSafeBoxList::PartialListText(const QString& listingError)
{
    return QStringLiteral("Some safeboxes could not be listed: %1").arg(listingError);
}

void TSafeBoxList::SetEntries(const TSafeboxList& entries, const QString& listingError)
{
    // The notice takes the lower part of the list's place.
    const bool partial = !listingError.isEmpty();
    labNotice->setText(partial ? PartialListText(listingError) : QString());
    labNotice->setToolTip(QString());
    labNotice->setVisible(partial);
    lbSafeBoxes->setGeometry(8, 8, 257, partial ? 237 : 305);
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

std::optional<TSafeboxEntry> TSafeBoxList::SelectedEntry() const
{
    const int row = lbSafeBoxes->currentRow();
    if (row < 0 || row >= lbSafeBoxes->count())
        return std::nullopt;
    const QListWidgetItem* item = lbSafeBoxes->item(row);
    return TSafeboxEntry{item->text(), item->data(Qt::UserRole).toInt()};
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
