/*
 * Builds a named line edit that accepts only digit strings, empty included, through a validator
 * owned by the edit.
 */
#include "widgets/RowEdit.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit* MakeRowEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}
