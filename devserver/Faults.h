#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vmrdev {

// A reply given in place of the normal one.
struct TCannedReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Ways to misbehave, for testing how a client copes. Request numbers count
// every request the server has read since it started, from 1; 0 switches a
// fault off.
struct TFaultSettings
{
    // Wait this long before answering each request.
    std::chrono::milliseconds delay{0};

    // Read request N completely, then close the connection without a reply.
    // With storeBeforeClose the request is carried out first (a record is
    // created), so a client that repeats it makes a duplicate.
    int closeAtRequest = 0;
    bool storeBeforeClose = false;

    // From request N on, answer 500 with this "err," body (nothing is stored).
    int errorFromRequest = 0;
    std::string errorBody = "err,Injected server failure";

    // From request N on, read the request and never answer it (until the server stops).
    int hangFromRequest = 0;

    // From request N on, send each reply one byte at a time with this pause between bytes.
    int dripFromRequest = 0;
    std::chrono::milliseconds dripInterval{200};

    // Replies given instead of the normal one, keyed by method and path
    // ("POST /api/login"). The request is recorded; nothing is stored.
    std::map<std::string, TCannedReply> cannedReplies;
};

} // namespace vmrdev
