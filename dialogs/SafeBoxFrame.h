#pragma once

#include <QFont>

class QDialog;
class QListWidget;
class QPushButton;

// The safebox chooser and the no-safebox window look alike: a fixed dialog of
// the same size with a list above two buttons, created in this order.
void BuildSafeBoxFrame(QDialog* dialog, QListWidget*& list, QPushButton*& ok, QPushButton*& cancel);

// The lists' font at the given pixel size.
QFont SafeBoxListFont(int pixelSize);
