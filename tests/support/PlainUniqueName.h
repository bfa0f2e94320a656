#pragma once

#include <QString>
#include <QStringList>

// The naming rule written out plainly, as the oracle for the fast one: search
// from (2) every time, in a list compared without letter case.
inline QString PlainUniqueName(QStringList& names, const QString& name)
{
    QString result = name;
    for (int n = 2; names.contains(result, Qt::CaseInsensitive); ++n)
        result = name + u'(' + QString::number(n) + u')';
    names.append(result);
    return result;
}
