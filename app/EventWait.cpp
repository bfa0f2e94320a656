#include "app/EventWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

void WaitWithEvents(TWakeup& wakeup, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    // The hook runs on a worker thread: it only posts to the loop, which
    // lives on this one. Disarm removes it before the loop goes away.
    if (!wakeup.Arm([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); }))
        return;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    wakeup.Disarm();
}
