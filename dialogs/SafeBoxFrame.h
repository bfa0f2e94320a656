#pragma once

#include <QFont>

class QDialog;
class QListWidget;
class QPushButton;
class QWidget;

// The safebox chooser and the no-safebox window look alike: a fixed dialog of
// the same size with a list above two buttons, created in this order. Cancel
// closes the dialog with the result Cancel in both; what OK does is each window's.
void BuildSafeBoxFrame(QDialog* dialog, QListWidget*& list, QPushButton*& ok, QPushButton*& cancel);

// The texts both windows set again when they are created: the caption and the
// two buttons' captions.
void SetSafeBoxFrameTexts(QDialog* dialog, QPushButton* ok, QPushButton* cancel);

// The lists' font: the desktop's general font, enlarged by scale.
QFont SafeBoxListFont(qreal scale = 1.0);
// An item's height: the design's, or more where the font needs it.
int SafeBoxItemHeight(const QWidget* list, int designHeight);
