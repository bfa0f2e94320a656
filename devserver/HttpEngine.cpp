#include "devserver/HttpEngine.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace vmrdev {

namespace {

constexpr std::chrono::seconds kIdleTimeout{60};
constexpr std::chrono::seconds kReadTimeout{30};
// Each connection holds a worker while it lasts (the login cost is spent on it
// too), so there may be plenty: slow or idle clients leave most of them free.
constexpr std::size_t kMaxWorkers = 256;
// Bounds on a request's line and headers together.
constexpr std::size_t kMaxHeadBytes = 64 * 1024;
constexpr std::size_t kMaxHeadLines = 100;

// The stream of the connection that the current worker thread serves; httplib
// hands the routing hook only the request, so the stream travels this way.
thread_local TConnectionStream* tCurrentStream = nullptr;

// Runs each connection on a worker thread, starting a new one only when every
// worker is busy, up to a bound; past it, connections wait their turn.
class TWorkerPool : public httplib::TaskQueue
{
public:
    explicit TWorkerPool(std::size_t maxWorkers) : FMaxWorkers(maxWorkers) {}

    void enqueue(std::function<void()> job) override
    {
        std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(job));
        if (FJobs.size() > FIdle && FWorkers.size() < FMaxWorkers) {
            FWorkers.emplace_back([this] { work(); });
        } else {
            FWake.notify_one();
        }
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(FMutex);
            FShutdown = true;
        }
        FWake.notify_all();
        for (auto& worker : FWorkers) {
            worker.join();
        }
    }

private:
    void work()
    {
        std::unique_lock lock(FMutex);
        for (;;) {
            ++FIdle;
            FWake.wait(lock, [&] { return !FJobs.empty() || FShutdown; });
            --FIdle;
            if (FJobs.empty()) {
                return;
            }
            auto job = std::move(FJobs.front());
            FJobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t FMaxWorkers;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void()>> FJobs;
    std::vector<std::thread> FWorkers; // grows under FMutex only, joined at shutdown
    std::size_t FIdle = 0;
    bool FShutdown = false;
};

} // namespace

THttpEngine::THttpEngine(SSL_CTX* sslContext, TRequestHandler handler, std::chrono::milliseconds headTimeout)
    : FSslContext(sslContext), FHandler(std::move(handler)), FHeadTimeout(headTimeout)
{
    new_task_queue = [] { return new TWorkerPool(kMaxWorkers); };
    set_tcp_nodelay(true);
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        FHandler(*tCurrentStream, req, res);
        return HandlerResponse::Handled;
    });
}

bool THttpEngine::process_and_close_socket(int sock)
{
    const auto accepted = std::chrono::steady_clock::now();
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
        bool first = true;
        while (!FStopping && stream.waitReadable(first ? FHeadTimeout : kIdleTimeout)) {
            stream.beginRequest((first ? accepted : std::chrono::steady_clock::now()) + FHeadTimeout, kMaxHeadBytes,
                                kMaxHeadLines);
            first = false;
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
