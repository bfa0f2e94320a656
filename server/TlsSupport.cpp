/*
 * Answers whether libcurl was built with TLS support, unless a test has stored a replacement check
 * in the function-local static.
 */
#include "server/TlsSupport.h"

#include "server/CurlHandles.h"

namespace {

std::function<bool()>& Override()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

bool TlsAvailable()
{
    if (Override())
        return Override()();
    EnsureCurlGlobalInit();
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_SSL) != 0;
}

void OverrideTlsAvailability(std::function<bool()> check)
{
    Override() = std::move(check);
}
