#pragma once

#include "devserver/RecordedRequest.h"
#include "devserver/Vault.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vmrdev {

// The content types of the server's JSON and "err," replies.
constexpr const char* kJsonType = "application/json;charset=UTF-8";
constexpr const char* kTextType = "text/plain;charset=UTF-8";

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

    explicit TVaultApi(TVault vault);

    // changed, when given, tells whether the request altered the vault.
    THttpReply handle(const TRecordedRequest& request, bool* changed = nullptr);
    // True when the request carries the cookie of a session that logged in.
    bool hasSession(const TRecordedRequest& request) const;

    std::string vaultJson() const;
    std::vector<TStoredRecord> records() const;

private:
    THttpReply login(const TRecordedRequest& request);
    THttpReply listing(std::string_view parentId);
    THttpReply route(const TRecordedRequest& request);
    THttpReply createRecord(const TRecordedRequest& request, const std::string& boxId, const std::string& kind);
    THttpReply upload(const TRecordedRequest& request, const TVaultUser& user, long long recordId);
    const TVaultUser* sessionUser(const TRecordedRequest& request) const;

    mutable std::mutex FMutex;
    TVault FVault;
    std::map<std::string, TVaultUser> FSessions;
    bool FChanged = false; // set by the request being handled when it alters the vault
};

} // namespace vmrdev
