#pragma once

#include "devserver/RecordedRequest.h"
#include "devserver/Vault.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vmrdev {

struct THttpReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string contentType;
    std::string body;
};

// The part of the Vaultmere API that the client speaks: login, safebox
// listing, account and file records and file uploads, with the server's own
// validation and error forms. Knows nothing of sockets; thread-safe.
class TVaultApi
{
public:
    static constexpr const char* kSessionCookie = "VMRSESSION";
    static constexpr const char* kLoginPage = "/static/login.page";

    explicit TVaultApi(TVault vault);

    THttpReply handle(const TRecordedRequest& request);

    std::string vaultJson() const;
    std::vector<TStoredRecord> records() const;
    void replaceVault(TVault vault);

private:
    THttpReply login(const TRecordedRequest& request);
    THttpReply listing(std::string_view parentId);
    THttpReply createRecord(const TRecordedRequest& request, const TVaultUser& user, const std::string& boxId,
                            const std::string& kind);
    THttpReply upload(const TRecordedRequest& request, const TVaultUser& user, long long recordId);
    const TVaultUser* sessionUser(const TRecordedRequest& request) const;

    mutable std::mutex FMutex;
    TVault FVault;
    std::map<std::string, TVaultUser> FSessions;
};

// The server's JSON error form: {"msg":[{"severity":"ERROR","subject":...,"message":...}]}.
std::string errorMessageJson(std::string_view subject, std::string_view message);

} // namespace vmrdev
