/*
 * Keeps one wake-up flag under one mutex: Notify sets it and calls any armed hook, while WaitFor,
 * Arm and Disarm take it, so a notification that comes while nobody waits is not lost.
 * RunOffThread starts the work on its own thread and loops on the caller's wait until the worker
 * marks itself done.
 */
#include "core/Wakeup.h"

#include <exception>
#include <thread>
#include <utility>

void TWakeup::Notify()
{
    const std::lock_guard lock(FMutex);
    FPending = true;
    // The hook runs under the mutex, so Arm and Disarm cannot replace it while it runs.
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
    // A notification is already pending, so no later call of the hook would come for it; false
    // tells the caller to check its state instead of running its loop.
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

void RunOffThread(TWakeup& wakeup, std::atomic<bool>& cancel, const std::function<void()>& work,
                  const std::function<void()>& wait, const std::function<bool()>& cancelRequested)
{
    std::atomic<bool> done{false};
    std::exception_ptr error;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        wakeup.Notify();
    });
    // When the wait itself throws, the work is cut and awaited before its data goes.
    struct TJoin
    {
        std::thread& Thread;
        std::atomic<bool>& Cancel;
        ~TJoin()
        {
            if (Thread.joinable()) {
                Cancel = true;
                Thread.join();
            }
        }
    } join{thread, cancel};
    // done is tested after each wait, because wait may also return after a while with the work
    // still running.
    while (!done) {
        wait();
        if (cancelRequested())
            cancel = true;
    }
    // On this normal path the join leaves TJoin's destructor nothing to do, so cancel is not set.
    thread.join();
    if (error)
        std::rethrow_exception(error);
}
