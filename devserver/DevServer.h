#pragma once

#include "devserver/Faults.h"
#include "devserver/HttpEngine.h"
#include "devserver/RecordedRequest.h"
#include "devserver/VaultApi.h"

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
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
    // Adds GET /admin/vault, which answers the vault with everything stored.
    bool adminRoute = false;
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

    std::vector<TRecordedRequest> requests() const;

    void setFaults(TFaultSettings faults);

    TVaultApi& api() { return FApi; }
    const TVaultApi& api() const { return FApi; }

private:
    void serve(TConnectionStream& stream, const httplib::Request& req, httplib::Response& res);
    bool readBody(TConnectionStream& stream, const httplib::Request& req, std::string& body);
    void waitUntilStopping(std::chrono::milliseconds limit);

    TServerOptions FOptions;
    TVaultApi FApi;
    SSL_CTX* FSslContext = nullptr;
    std::unique_ptr<THttpEngine> FEngine;
    std::thread FThread;
    int FPort = 0;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TRecordedRequest> FRequests;
    int FRequestCount = 0;
    TFaultSettings FFaults;
    bool FStopping = false;
};

} // namespace vmrdev
