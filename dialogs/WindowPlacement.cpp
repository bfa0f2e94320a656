#include "dialogs/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
void CentreOn(QWidget* window, const QRect& area)
{
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}
} // namespace

void CentreOnDesktop(QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        CentreOn(window, screen->availableGeometry());
}

void CentreOverParent(QWidget* window)
{
    const QWidget* parent = window->parentWidget();
    if (parent && parent->isVisible())
        CentreOn(window, parent->window()->frameGeometry());
    else
        CentreOnDesktop(window);
}
