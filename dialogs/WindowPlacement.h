#pragma once

class QWidget;

// Moves a window so that its centre is the centre of the screen it is on.
void CentreOnDesktop(QWidget* window);
// Moves a window so that its centre is the centre of its parent's window (of
// the desktop when it has none).
void CentreOverParent(QWidget* window);
