/*
 * Decides and carries out the waits before a request that the server refused as busy is sent
 * again. NextWait turns a 429 or 503 status and its Retry-After value into a wait, charging it to
 * a total shared under a mutex. Wait then reports the wait to the observer and sleeps on the
 * clock. SystemWaitClock supplies wall time for dates and a steady-clock sleep.
 */
#include "server/RateLimit.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <thread>

namespace {

class TSystemWaitClock : public IWaitClock
{
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    bool Sleep(std::chrono::seconds wait, const std::atomic<bool>* cancel) override
    {
        // Short steps, so that a raised flag ends the wait soon.
        const auto end = std::chrono::steady_clock::now() + wait;
        // The deadline uses the steady clock, so a change to the system time neither shortens nor
        // stretches the wait. Each step sleeps at most 100 ms.
        while (std::chrono::steady_clock::now() < end) {
            if (cancel && cancel->load())
                return false;
            std::this_thread::sleep_for(
                std::min<std::chrono::steady_clock::duration>(std::chrono::milliseconds(100),
                                                              end - std::chrono::steady_clock::now()));
        }
        // A zero wait skips the loop and returns true unless the flag is already raised.
        return !(cancel && cancel->load());
    }
};

} // namespace

IWaitClock& SystemWaitClock()
{
    static TSystemWaitClock clock;
    return clock;
}

std::optional<std::chrono::seconds> ParseRetryAfter(const QByteArray& value, std::chrono::system_clock::time_point now)
{
    const QByteArray text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // E.g. "120" gives 120 s. A digit run that toLongLong cannot hold gives the int32 maximum
    // instead, which kMaxWait in NextWait then caps.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        bool ok = false;
        const qlonglong seconds = text.toLongLong(&ok);
        // Too many digits to count is as good as "very long".
        return std::chrono::seconds(ok ? seconds : std::numeric_limits<qint32>::max());
    }
    // An HTTP date ends in "GMT", which the RFC 2822 reader wants as an offset.
    QString dateText = QString::fromLatin1(text);
    if (dateText.endsWith(QStringLiteral(" GMT")))
        dateText = dateText.chopped(4) + QStringLiteral(" +0000");
    const QDateTime date = QDateTime::fromString(dateText, Qt::RFC2822Date);
    if (!date.isValid())
        return std::nullopt;
    const auto then = std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
    if (then <= now)
        return std::chrono::seconds(0);
    // Rounded up: waiting a fraction too long is harmless, too short is not.
    return std::chrono::ceil<std::chrono::seconds>(then - now);
}

std::optional<std::chrono::seconds> TRateLimit::NextWait(long status, const QByteArray& retryAfter, int attempt)
{
    if (status != 429 && status != 503)
        return std::nullopt;
    std::optional<std::chrono::seconds> wait;
    if (const auto asked = ParseRetryAfter(retryAfter, FClock->Now()))
        wait = std::min(*asked, kMaxWait);
    else if (status == 429 && attempt <= kMaxBackoffs)
        wait = std::min(std::chrono::seconds(1LL << std::min(attempt - 1, 10)), kMaxBackoff);
    if (!wait)
        return std::nullopt;
    const std::lock_guard lock(FMutex);
    // The running total bounds the waiting across every request that shares this limit. A wait
    // that would pass kMaxTotal is refused whole, not shortened.
    if (FUsed + *wait > kMaxTotal)
        return std::nullopt;
    FUsed += *wait;
    return wait;
}

bool TRateLimit::Wait(std::chrono::seconds wait, const std::atomic<bool>* cancel)
{
    if (FObserver)
        FObserver(wait);
    return FClock->Sleep(wait, cancel);
}
