#include "server/CurlHandles.h"

#include <mutex>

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

} // namespace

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
