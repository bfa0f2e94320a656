#pragma once

#include "server/CurlHandles.h"
#include "server/RateLimit.h"
#include "server/TransferOptions.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <vector>

struct THttpRequest
{
    enum class TMethod
    {
        Get,
        Post
    };
    TMethod Method = TMethod::Get;
    QByteArray Url;
    // Complete header lines ("Name: value", or "Name:" to suppress one that
    // libcurl would add). Nothing of an earlier request is carried over.
    std::vector<QByteArray> Headers;
    QByteArray Body;
    // Whether the request changes nothing on the server (a login, a listing).
    // Only such a request may be cut by the session's cancel flag, or sent a
    // second time when the connection it went out on was already closed: a
    // request that creates something is carried to its answer exactly once,
    // so the caller knows whether it was done.
    bool MayBeCut = false;
};

struct THttpReply
{
    // True when a whole HTTP answer was read; the fields below are then set.
    bool Answered = false;
    long Status = 0;
    // The first line of the final answer as the server sent it, without its line end.
    QByteArray StatusLine;
    QByteArray Location;
    QByteArray RetryAfter;
    QByteArray Body;
    // Why there is no answer, when Answered is false.
    QString Failure;
    // No answer because the cancel flag was raised.
    bool Cut = false;
    // No answer because the server could not be reached, the connection broke
    // or a time limit ran out: a server that is down or too slow, not one that
    // said no.
    bool Unreachable = false;

    // An answer with a 2xx status.
    bool Accepted() const { return Answered && Status >= 200 && Status <= 299; }
};

// One libcurl easy handle with the settings every request of a login shares:
// cookies kept in memory, no redirects, http and https only, HTTP/1.1, TLS
// verification on, bounded waits and reply size. Requests go out one at a time
// and reuse the connection when they can. A session starts with no cookies;
// its handle, with the connection it holds, is kept for a later session when
// it ends, which spares that one the TCP and TLS handshakes.
//
// A POST that creates something is never sent twice: libcurl repeats a request
// whose reused connection died before an answer came, and it must rewind the
// body to do so once any of it was sent. The body is handed over through a
// read callback that refuses to rewind it, so such a request fails instead of
// possibly creating a second record. (A connection that died before any body
// byte left is still retried: the server cannot have acted on it.)
class THttpSession
{
public:
    explicit THttpSession(const TTransferOptions& options);
    ~THttpSession();
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    // False when libcurl could not make a handle; nothing can be sent then.
    bool Valid() const { return bool(FEasy); }

    // Sends the request; when a rate limit is set and the server says "slow
    // down", waits as it allows and sends the same request again.
    THttpReply Perform(const THttpRequest& request);

    // A flag that ends a request marked MayBeCut within about a second once it
    // is raised (from any thread); null for none. It must outlive the session.
    void SetCancelFlag(const std::atomic<bool>* flag) { FCancel = flag; }
    // Null for none: every answer is taken as it comes. It must outlive the session.
    void SetRateLimit(TRateLimit* limit) { FRateLimit = limit; }
    // The header lines of one request's replies, interim answers and trailers
    // included, may hold at most this many bytes.
    static constexpr std::int64_t kMaxHeaderBytes = 256 * 1024;

private:
    THttpReply PerformOnce(const THttpRequest& request);

    TRateLimit* FRateLimit = nullptr;
    const std::atomic<bool>* FCancel = nullptr;
    TCurlEasy FEasy;
    std::int64_t FMaxReplyBytes;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};
