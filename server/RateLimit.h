#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

// Where the waits that a rate-limited server asks for take their time; tests
// give a clock that does not really wait.
class IWaitClock
{
public:
    virtual ~IWaitClock() = default;
    virtual std::chrono::system_clock::time_point Now() const = 0;
    // Waits this long, or until the flag (may be null) is raised; false when it was.
    virtual bool Sleep(std::chrono::seconds wait, const std::atomic<bool>* cancel) = 0;
};

IWaitClock& SystemWaitClock();

// A Retry-After value as seconds from now: a number of seconds or an HTTP
// date (a date in the past is 0). Nothing when it is neither.
std::optional<std::chrono::seconds> ParseRetryAfter(const QByteArray& value, std::chrono::system_clock::time_point now);

// How the sessions of one run answer a server that says "slow down": a 429,
// or a 503 with Retry-After, means the request was not taken and is sent again
// after the wait. Retry-After is obeyed up to kMaxWait; a 429 without it waits
// 1, 2, 4, ... up to kMaxBackoff seconds, at most kMaxBackoffs times; a 503
// without it keeps its plain meaning. All waits of a run together stay within
// kMaxTotal. Shared by the run's threads.
class TRateLimit
{
public:
    static constexpr std::chrono::seconds kMaxWait{60};
    static constexpr std::chrono::seconds kMaxTotal{600};
    static constexpr std::chrono::seconds kMaxBackoff{30};
    static constexpr int kMaxBackoffs = 5;

    explicit TRateLimit(IWaitClock& clock = SystemWaitClock()) : FClock(&clock) {}

    void SetClock(IWaitClock& clock) { FClock = &clock; }
    // A new run: none of the total used.
    void Restart()
    {
        const std::lock_guard lock(FMutex);
        FUsed = std::chrono::seconds(0);
    }
    // Called from the waiting thread when a wait begins, with its length.
    void SetObserver(std::function<void(std::chrono::seconds)> observer) { FObserver = std::move(observer); }

    // The wait before the attempt-th repetition (from 1) of a request answered
    // with this status and Retry-After value (empty when absent); nothing when
    // the answer keeps its plain meaning or the waits are used up. Counts the
    // wait against the run's total.
    std::optional<std::chrono::seconds> NextWait(long status, const QByteArray& retryAfter, int attempt);
    // Waits as NextWait said; false when the flag ended the wait.
    bool Wait(std::chrono::seconds wait, const std::atomic<bool>* cancel);

private:
    IWaitClock* FClock;
    std::function<void(std::chrono::seconds)> FObserver;
    std::mutex FMutex;
    std::chrono::seconds FUsed{0};
};
