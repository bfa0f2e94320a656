#pragma once

#include "dialogs/FieldMaps.h"

#include <QAction>
#include <QMenu>
#include <QTableView>
#include <QTest>

// Clicks a cell (1-based) of the field map's preview and chooses the item of the
// menu that opens, as a user would. False if the menu or the item never came.
inline bool ChooseInPreview(TFieldMapForm& form, int line, int col, const char* item)
{
    auto* grid = form.findChild<QTableView*>(QStringLiteral("sgrMap"));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("pmnMap"));
    const QModelIndex index = grid->model()->index(line - 1, col - 1);
    grid->scrollTo(index);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(item));
    if (!action)
        return false;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    return QTest::qWaitFor([menu] { return !menu->isVisible(); });
}
