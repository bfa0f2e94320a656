#pragma once

#include <QFont>

class QDialog;
class QListWidget;
class QPushButton;

// The safebox chooser and the no-safebox window look alike: a fixed dialog of
// the same size with a list above two buttons, created in this order. Cancel
// closes the dialog with the result Cancel in both; what OK does is each window's.
void BuildSafeBoxFrame(QDialog* dialog, QListWidget*& list, QPushButton*& ok, QPushButton*& cancel);

// The texts both windows set again when they are created: the caption and the
// two buttons' captions.
void SetSafeBoxFrameTexts(QDialog* dialog, QPushButton* ok, QPushButton* cancel);

// The lists' font at the given pixel size.
QFont SafeBoxListFont(int pixelSize);
