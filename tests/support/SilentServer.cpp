/*
 * Opens a loopback listener on a kernel-chosen port and reads that port back. It then runs a
 * thread that accepts connections and keeps them without ever reading or writing. A pipe lets the
 * destructor wake the thread's blocking poll, and the client sockets are closed only after the
 * join, since the thread appends to FClients until then.
 */
#include "tests/support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TSilentServer::TSilentServer()
{
    FListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // Any failing setup step closes the listener and throws before a thread exists.
    if (FListenFd < 0 || ::bind(FListenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(FListenFd, 16) != 0 || ::getsockname(FListenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe(FWakeFd) != 0) {
        if (FListenFd >= 0) {
            ::close(FListenFd);
        }
        throw std::runtime_error("silent server: cannot listen on 127.0.0.1");
    }
    FPort = ntohs(addr.sin_port);
    FThread = std::thread([this] {
        for (;;) {
            pollfd fds[2] = {{FListenFd, POLLIN, 0}, {FWakeFd[0], POLLIN, 0}};
            // A poll error or any event on the wake pipe ends the thread; otherwise one connection
            // is accepted.
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
                return;
            }
            int client = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                FClients.push_back(client);
                ++FAccepted;
            }
        }
    });
}

TSilentServer::~TSilentServer()
{
    char stop = 0;
    // One byte is enough to wake poll; its result is not checked.
    [[maybe_unused]] auto written = ::write(FWakeFd[1], &stop, 1);
    FThread.join();
    for (int fd : FClients) {
        ::close(fd);
    }
    ::close(FListenFd);
    ::close(FWakeFd[0]);
    ::close(FWakeFd[1]);
}

std::string TSilentServer::baseUrl(const char* scheme) const
{
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(FPort) + "/";
}
