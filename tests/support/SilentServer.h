#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A listener on 127.0.0.1 that accepts connections and never sends a byte, not
// even a TLS handshake: what a hung server looks like to a client. Connections
// stay open until the object goes.
class TSilentServer
{
public:
    TSilentServer();
    ~TSilentServer();

    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    int port() const { return FPort; }
    std::string baseUrl(const char* scheme = "http") const;
    int acceptedCount() const { return FAccepted; }

private:
    int FListenFd = -1;
    int FWakeFd[2] = {-1, -1};
    int FPort = 0;
    std::atomic<int> FAccepted{0};
    std::vector<int> FClients;
    std::thread FThread;
};
