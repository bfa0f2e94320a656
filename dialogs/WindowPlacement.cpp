/*
 * Positions and sizes top-level windows against a screen's free area, using the window's own
 * screen or else the primary one. CentreOverParent falls back to CentreOnDesktop, and both end in
 * CentreOn, which moves the frame's top-left corner so borders count.
 */
#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {
const QScreen* ScreenOf(const QWidget* window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// Centres the window's frame on a point, then pushes it wholly into the
// screen's free area (its top-left corner wins when it is larger).
void CentreOn(QWidget* window, QPoint centre, const QRect& screenArea)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(centre);
    if (!screenArea.isEmpty()) {
        // Area right 1919, frame width 500, centred left 1700: min(1700, 1420) gives 1420, so the
        // right edge lands on 1919.
        frame.moveLeft(std::max(screenArea.left(), std::min(frame.left(), screenArea.right() - frame.width() + 1)));
        frame.moveTop(std::max(screenArea.top(), std::min(frame.top(), screenArea.bottom() - frame.height() + 1)));
    }
    window->move(frame.topLeft());
}
} // namespace

void CentreOnDesktop(QWidget* window)
{
    if (const QScreen* screen = ScreenOf(window))
        CentreOn(window, screen->availableGeometry().center(), screen->availableGeometry());
}

void CentreOverParent(QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    if (!parent || !parent->isVisible()) {
        CentreOnDesktop(window);
        return;
    }
    const QWidget* main = parent->window();
    const QScreen* screen = main->screen() ? main->screen() : ScreenOf(window);
    CentreOn(window, main->frameGeometry().center(), screen ? screen->availableGeometry() : QRect());
}

void FitOnScreen(QWidget* window)
{
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    // A window not yet shown has no frame, so a guessed 16 by 48 border is reserved.
    const QSize frame = window->isVisible() ? window->frameGeometry().size() - window->size() : QSize(16, 48);
    const QSize room = screen->availableGeometry().size() - frame;
    window->resize(window->size().boundedTo(room).expandedTo(window->minimumSize()));
}
