#include "core/Wakeup.h"

#include <utility>

void TWakeup::Notify()
{
    const std::lock_guard lock(FMutex);
    FPending = true;
    if (FHook)
        FHook();
    FCond.notify_all();
}

bool TWakeup::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock lock(FMutex);
    const bool notified = FCond.wait_for(lock, limit, [this] { return FPending; });
    FPending = false;
    return notified;
}

bool TWakeup::Arm(std::function<void()> hook)
{
    const std::lock_guard lock(FMutex);
    if (FPending) {
        FPending = false;
        return false;
    }
    FHook = std::move(hook);
    return true;
}

void TWakeup::Disarm()
{
    const std::lock_guard lock(FMutex);
    FHook = nullptr;
    FPending = false;
}
