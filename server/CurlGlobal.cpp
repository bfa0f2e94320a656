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

} // namespace

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { static TCurlGlobal global; });
}
