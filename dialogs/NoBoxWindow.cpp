#include "dialogs/NoBoxWindow.h"

#include "dialogs/SafeBoxFrame.h"
#include "dialogs/WindowPlacement.h"

#include <QListWidget>
#include <QPalette>
#include <QPushButton>

namespace {
const QColor kTeal(0x00, 0x80, 0x80);
// The usual colour of a scroll bar's track.
const QColor kScrollBarColour(0xC8, 0xC8, 0xC8);
} // namespace

TNoBoxWin::TNoBoxWin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NoBoxWin"));
    BuildSafeBoxFrame(this, lbSafeBoxes, btnOK, btnCancel);

    // The design's notice is larger than the chooser's entries (21 px to 12 px).
    lbSafeBoxes->setFont(SafeBoxListFont(21.0 / 12.0));
    lbSafeBoxes->setFocusPolicy(Qt::NoFocus);
    // The list is greyed out but keeps its teal text: the disabled state gets
    // the same colours as the normal one.
    QPalette palette = lbSafeBoxes->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, kScrollBarColour);
        palette.setColor(group, QPalette::Text, kTeal);
    }
    lbSafeBoxes->setPalette(palette);
    for (const QString& line : {QString(), QStringLiteral("   No safebox available"), QString()}) {
        auto* item = new QListWidgetItem(line, lbSafeBoxes);
        item->setSizeHint(QSize(-1, SafeBoxItemHeight(lbSafeBoxes, 25)));
    }
    lbSafeBoxes->setEnabled(false);

    // The OK button only completes the look: it can never be pressed, and would
    // close the window as Cancel does if it were.
    btnOK->setEnabled(false);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

void TNoBoxWin::FormCreate()
{
    SetSafeBoxFrameTexts(this, btnOK, btnCancel);
}

void TNoBoxWin::showEvent(QShowEvent* event)
{
    CentreOverParent(this);
    btnCancel->setFocus();
    QDialog::showEvent(event);
}
