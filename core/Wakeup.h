#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// How worker threads wake the thread that waits for them. A waiter without an
// event loop blocks in WaitFor; one with an event loop arms a hook that posts
// to its loop and runs the loop instead. A notification that comes while
// nobody waits is kept until the next wait.
class TWakeup
{
public:
    // From any thread.
    void Notify();
    // Blocks until notified or the limit passes; true when notified. Takes the notification.
    bool WaitFor(std::chrono::milliseconds limit);
    // Installs hook, which Notify then calls (under a lock, from the notifying
    // thread). When a notification is already pending, takes it, installs
    // nothing and returns false.
    bool Arm(std::function<void()> hook);
    // Removes the hook and takes any pending notification.
    void Disarm();

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FPending = false;
    std::function<void()> FHook;
};

// Runs work on a thread of its own while the calling thread waits: wait() returns
// when wakeup is notified or after a while (it may run an event loop meanwhile),
// and after each wait cancelRequested() decides whether to set cancel, the flag
// that cuts work short. On every way out the thread is cut and joined before
// anything work uses can go; an exception from work is thrown again here.
void RunOffThread(TWakeup& wakeup, std::atomic<bool>& cancel, const std::function<void()>& work,
                  const std::function<void()>& wait, const std::function<bool()>& cancelRequested);
