/*
 * Shows and restores the application-wide wait cursor.
 */
#include "app/BusyPointer.h"

#include <QCursor>
#include <QGuiApplication>

TBusyPointer::TBusyPointer(bool busy)
{
    Set(busy);
}

TBusyPointer::~TBusyPointer()
{
    Set(false);
}

void TBusyPointer::Set(bool busy)
{
    // Qt stacks override cursors, so repeated Set(true) calls would each need a restore; the early
    // return keeps at most one on the stack.
    if (busy == FBusy)
        return;
    FBusy = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

TNormalPointerWhile::TNormalPointerWhile(TBusyPointer& pointer) : FPointer(pointer), FWasBusy(pointer.Busy())
{
    FPointer.Set(false);
}

TNormalPointerWhile::~TNormalPointerWhile()
{
    FPointer.Set(FWasBusy);
}
