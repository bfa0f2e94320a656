#pragma once

class QLineEdit;
class QWidget;

// An edit for a row number, named name, that takes decimal digits only; an empty
// text is allowed and means the start or end of the file.
QLineEdit* MakeRowEdit(QWidget* parent, const char* name);
