#include "devserver/HttpEngine.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vmrdev {

namespace {

constexpr std::chrono::seconds kIdleTimeout{60};
constexpr std::chrono::seconds kReadTimeout{30};
constexpr int kWorkerThreads = 32;

// The stream of the connection that the current worker thread serves; httplib
// hands the routing hook only the request, so the stream travels this way.
thread_local TConnectionStream* tCurrentStream = nullptr;

} // namespace

THttpEngine::THttpEngine(SSL_CTX* sslContext, TRequestHandler handler)
    : FSslContext(sslContext), FHandler(std::move(handler))
{
    new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    set_tcp_nodelay(true);
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        FHandler(*tCurrentStream, req, res);
        return HandlerResponse::Handled;
    });
}

bool THttpEngine::process_and_close_socket(int sock)
{
    int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    SSL* ssl = nullptr;
    bool ready = true;
    if (FSslContext != nullptr) {
        // The handshake runs blocking; a bound keeps a silent client from holding a worker for long.
        timeval bound{10, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        ssl = SSL_new(FSslContext);
        ready = ssl != nullptr && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1;
    }

    bool cutOff = false;
    if (ready) {
        TConnectionStream stream(sock, ssl, FStopping, kReadTimeout);
        tCurrentStream = &stream;
        while (!FStopping && stream.waitReadable(kIdleTimeout)) {
            stream.beginCapture();
            bool clientClosed = false;
            if (!process_request(stream, false, clientClosed, nullptr) || clientClosed || stream.isCutOff()) {
                break;
            }
        }
        tCurrentStream = nullptr;
        cutOff = stream.isCutOff();
    }

    if (ssl != nullptr) {
        if (ready && !cutOff) {
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

} // namespace vmrdev
