#pragma once

#include "devserver/ConnectionStream.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <functional>

namespace vmrdev {

// cpp-httplib's server with its connection handling replaced: every
// connection (plain, or TLS from our own context) becomes a TConnectionStream,
// kept alive for as many requests as the client sends, with TCP_NODELAY set.
// httplib still reads request lines and headers and writes replies; each
// request is handed to one handler together with its stream, so the handler
// reads the body itself and sees every byte that came.
class THttpEngine : public httplib::Server
{
public:
    using TRequestHandler = std::function<void(TConnectionStream&, const httplib::Request&, httplib::Response&)>;

    // sslContext may be null (plain HTTP); the engine does not own it. A
    // request's line and headers must come within headTimeout (for the first
    // request, counted from the connection's start). The handler must call
    // the stream's endHead() before it reads a body.
    THttpEngine(SSL_CTX* sslContext, TRequestHandler handler, std::chrono::milliseconds headTimeout);

    // Set before stop() so that waiting connections give up at once.
    void markStopping() { FStopping = true; }
    const std::atomic<bool>& stopping() const { return FStopping; }

private:
    bool process_and_close_socket(int sock) override;

    SSL_CTX* FSslContext;
    TRequestHandler FHandler;
    std::chrono::milliseconds FHeadTimeout;
    std::atomic<bool> FStopping{false};
};

} // namespace vmrdev
