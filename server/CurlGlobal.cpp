#include "server/CurlHandles.h"

#include <chrono>
#include <mutex>
#include <vector>

namespace {

// Lives until the process ends; curl_global_cleanup runs after every session
// has gone.
struct TCurlGlobal
{
    TCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~TCurlGlobal() { curl_global_cleanup(); }
};

// Owns the share handle; made after, and so destroyed before, TCurlGlobal.
class TCurlShare
{
public:
    TCurlShare() : FShare(curl_share_init())
    {
        if (!FShare)
            return;
        curl_share_setopt(FShare, CURLSHOPT_LOCKFUNC, Lock);
        curl_share_setopt(FShare, CURLSHOPT_UNLOCKFUNC, Unlock);
        curl_share_setopt(FShare, CURLSHOPT_USERDATA, &FMutex);
        curl_share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~TCurlShare()
    {
        if (FShare)
            curl_share_cleanup(FShare);
    }
    TCurlShare(const TCurlShare&) = delete;
    TCurlShare& operator=(const TCurlShare&) = delete;

    CURLSH* get() const { return FShare; }

private:
    // One lock for all shared data is plenty for a cache touched once per handshake.
    static void Lock(CURL*, curl_lock_data, curl_lock_access, void* mutex) { static_cast<std::mutex*>(mutex)->lock(); }
    static void Unlock(CURL*, curl_lock_data, void* mutex) { static_cast<std::mutex*>(mutex)->unlock(); }

    std::mutex FMutex;
    CURLSH* FShare;
};

// At most as many handles as sessions may run at once, none kept for longer
// than servers commonly keep an idle connection open.
class TIdleHandles
{
public:
    TCurlEasy Take()
    {
        std::vector<TCurlEasy> stale;
        TCurlEasy easy;
        {
            const std::lock_guard lock(FMutex);
            TakeStale(stale);
            if (!FIdle.empty()) {
                // The one given back last: its connection is the least likely to have been closed.
                easy = std::move(FIdle.back().Easy);
                FIdle.pop_back();
            }
        }
        return easy;
    }

    void Keep(TCurlEasy easy)
    {
        // Handles are cleaned up outside the lock: that may close a connection.
        std::vector<TCurlEasy> stale;
        const std::lock_guard lock(FMutex);
        TakeStale(stale);
        if (FIdle.size() >= kMaxIdle) {
            stale.push_back(std::move(FIdle.front().Easy));
            FIdle.erase(FIdle.begin());
        }
        FIdle.push_back({std::move(easy), Clock::now()});
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxIdle = 16;
    static constexpr std::chrono::seconds kMaxIdleTime{15};

    struct TIdle
    {
        TCurlEasy Easy;
        Clock::time_point Since;
    };

    // The oldest come first.
    void TakeStale(std::vector<TCurlEasy>& stale)
    {
        const auto oldest = Clock::now() - kMaxIdleTime;
        auto fresh = FIdle.begin();
        while (fresh != FIdle.end() && fresh->Since < oldest)
            stale.push_back(std::move((fresh++)->Easy));
        FIdle.erase(FIdle.begin(), fresh);
    }

    std::mutex FMutex;
    std::vector<TIdle> FIdle;
};

TIdleHandles& IdleHandles()
{
    // Made after the share handle, so gone before it: the handles are attached to it.
    SharedTlsSessions();
    static TIdleHandles handles;
    return handles;
}

} // namespace

TCurlEasy TakeIdleHandle()
{
    return IdleHandles().Take();
}

void KeepIdleHandle(TCurlEasy easy)
{
    if (easy)
        IdleHandles().Keep(std::move(easy));
}

CURLSH* SharedTlsSessions()
{
    EnsureCurlGlobalInit();
    static TCurlShare share;
    return share.get();
}

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { static TCurlGlobal global; });
}
