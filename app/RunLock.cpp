/*
 * Freezes the main window for as long as the object lives. The constructor records the enabled
 * state of a fixed set of panels and buttons and of every QShortcut child, disables them all and
 * installs itself as the window's event filter. The destructor removes the filter, restores each
 * recorded state and returns focus to the widget that had it. While the filter is installed, close
 * events on the window are swallowed.
 */
#include "app/RunLock.h"

#include "app/Main4Csv.h"

#include <QEvent>
#include <QPushButton>
#include <QShortcut>

namespace {
void SetEnabled(QObject* object, bool enabled)
{
    if (auto* widget = qobject_cast<QWidget*>(object))
        widget->setEnabled(enabled);
    else if (auto* shortcut = qobject_cast<QShortcut*>(object))
        shortcut->setEnabled(enabled);
}

bool IsEnabled(const QObject* object)
{
    if (const auto* widget = qobject_cast<const QWidget*>(object))
        return widget->isEnabled();
    if (const auto* shortcut = qobject_cast<const QShortcut*>(object))
        return shortcut->isEnabled();
    return false;
}
} // namespace

// The focus widget is taken before anything is disabled, since disabling it would move focus
// elsewhere.
TRunLock::TRunLock(TMainWin4Csv& main) : FMain(main), FFocus(main.focusWidget())
{
    QList<QObject*> locked = {main.panKeePass, main.panVaultmere, main.btnFieldMap,
                              main.btnLoad,    main.btnImport,    main.btnClose};
    for (QShortcut* shortcut : main.findChildren<QShortcut*>())
        locked.append(shortcut);
    for (QObject* object : locked) {
        FSaved.append({object, IsEnabled(object)});
        SetEnabled(object, false);
    }
    main.installEventFilter(this);
}

TRunLock::~TRunLock()
{
    FMain.removeEventFilter(this);
    for (const TSaved& saved : FSaved) {
        // A saved object that was destroyed in the meantime leaves a null QPointer and is skipped.
        if (saved.object)
            SetEnabled(saved.object, saved.enabled);
    }
    if (FFocus && FFocus->isEnabled())
        FFocus->setFocus();
}

bool TRunLock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FMain && event->type() == QEvent::Close) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
