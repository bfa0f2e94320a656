#pragma once

#include "server/CurlHandles.h"
#include "server/TransferOptions.h"

#include <QByteArray>
#include <QString>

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
};

struct THttpReply
{
    // True when a whole HTTP answer was read; the fields below are then set.
    bool Answered = false;
    long Status = 0;
    // The first line of the final answer as the server sent it, without its line end.
    QByteArray StatusLine;
    QByteArray Location;
    QByteArray Body;
    // Why there is no answer, when Answered is false.
    QString Failure;

    // An answer with a 2xx status.
    bool Accepted() const { return Answered && Status >= 200 && Status <= 299; }
};

// One libcurl easy handle with the settings every request of a login shares:
// cookies kept in memory, no redirects, http and https only, HTTP/1.1, TLS
// verification on, bounded waits and reply size. Requests go out one at a time
// and reuse the connection when they can.
//
// A POST is never sent twice: libcurl repeats a request whose reused
// connection died before an answer came, and it must rewind the body to do so
// once any of it was sent. The body is handed over through a read callback that
// refuses to rewind, so such a request fails instead of possibly creating a
// second record. (A connection that died before any body byte left is still
// retried: the server cannot have acted on it.)
class THttpSession
{
public:
    explicit THttpSession(const TTransferOptions& options);
    THttpSession(const THttpSession&) = delete;
    THttpSession& operator=(const THttpSession&) = delete;

    // False when libcurl could not make a handle; nothing can be sent then.
    bool Valid() const { return bool(FEasy); }

    THttpReply Perform(const THttpRequest& request);

    // The header lines of one request's replies, interim answers and trailers
    // included, may hold at most this many bytes.
    static constexpr std::int64_t kMaxHeaderBytes = 256 * 1024;

private:
    TCurlEasy FEasy;
    std::int64_t FMaxReplyBytes;
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};
