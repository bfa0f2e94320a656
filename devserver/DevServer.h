#pragma once

#include "devserver/Faults.h"
#include "devserver/HttpEngine.h"
#include "devserver/RecordedRequest.h"
#include "devserver/VaultApi.h"

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vmrdev {

struct TServerOptions
{
    int port = 0; // 0: the system picks a free one
    // Both set: HTTPS with this certificate chain (PEM) and key.
    std::string certFile;
    std::string keyFile;
    // Adds GET /admin/vault, which answers the vault with everything stored
    // (to clients on this machine only).
    bool adminRoute = false;
    // When set, every change is written to this file before it is answered.
    std::string stateFile;
    // Each login takes this long before it is answered, as a server that
    // checks passwords with a slow hash does. The wait holds only the
    // worker of that connection, and there are workers for many more.
    std::chrono::milliseconds loginCost{0};
    // More than this many requests in one second are answered 429 (0: no limit).
    int rateLimit = 0;
    // A request's line and headers must arrive within this time.
    std::chrono::milliseconds headTimeout{10000};
    // The clock of the rate limit; steady_clock when empty.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// The development server: the Vaultmere API over HTTP(S) on 127.0.0.1, with a
// record of every request it read and switchable faults. Runs on its own
// thread between start() and stop(); every method is thread-safe.
class TDevServer
{
public:
    // Throws std::runtime_error when the certificate or key cannot be used.
    explicit TDevServer(TVault vault, TServerOptions options = {});
    ~TDevServer();

    TDevServer(const TDevServer&) = delete;
    TDevServer& operator=(const TDevServer&) = delete;

    // Binds, starts listening on a thread and returns once connections are
    // accepted. Throws std::runtime_error when the port cannot be bound.
    int start();
    // Stops listening, ends every connection and joins the threads. Idempotent.
    void stop();

    int port() const { return FPort; }
    bool isTls() const { return FSslContext != nullptr; }
    std::string baseUrl() const;

    // The latest requests read (the oldest are dropped past a bound). The
    // body of a request without a logged-in session is not kept, apart
    // from a login's own.
    std::vector<TRecordedRequest> requests() const;

    void setFaults(TFaultSettings faults);

    TVaultApi& api() { return FApi; }
    const TVaultApi& api() const { return FApi; }

private:
    void serve(TConnectionStream& stream, const httplib::Request& req, httplib::Response& res);
    bool readBody(TConnectionStream& stream, const httplib::Request& req, std::string& body, std::size_t limit);
    // True when the server began to stop before the time was up.
    bool waitUntilStopping(std::chrono::milliseconds limit);
    bool overRateLimit();
    // Waits until the state file holds every change made so far; false when it could not be written.
    bool persistChanges();
    void saveLoop();

    TServerOptions FOptions;
    TVaultApi FApi;
    SSL_CTX* FSslContext = nullptr;
    std::unique_ptr<THttpEngine> FEngine;
    std::thread FThread;
    int FPort = 0;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<TRecordedRequest> FRequests;
    int FRequestCount = 0;
    TFaultSettings FFaults;
    bool FStopping = false;
    long long FRateWindow = -1;
    int FRateCount = 0;

    // Changes are written by one thread, as many at once as have come.
    std::thread FSaver;
    std::mutex FSaveMutex;
    std::condition_variable FSaveChanged;
    unsigned long long FChangesMade = 0;
    unsigned long long FChangesSaved = 0;
    unsigned long long FChangesFailed = 0;
    bool FSaverStopping = false;
};

} // namespace vmrdev
