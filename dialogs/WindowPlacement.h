#pragma once

class QWidget;

// Moves a window so that its centre is the centre of the screen it is on.
void CentreOnDesktop(QWidget* window);
// Moves a window so that its centre is the centre of its parent's window (of
// the desktop when it has none or that is hidden), and then wholly onto the
// screen's free area.
void CentreOverParent(QWidget* window);
// Shrinks a window that is larger than its screen's free area (with room for
// a frame that it may not have yet) to fit, never below its minimum size.
void FitOnScreen(QWidget* window);
