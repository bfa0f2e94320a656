/*
 * Adapts one accepted socket, with or without a TLS session, to the HTTP library's stream
 * interface. Reads pass through a single buffer that fill() refills only once it is empty. read()
 * hands bytes out and copies them into the capture; between beginRequest() and endHead() it also
 * charges them against the head's byte and line budgets. Every wait polls in short slices and
 * checks the shared stopping flag and the cut-off flag, so a stopping server or cutOff() ends
 * blocked reads and writes. write() goes through writeRaw(), one byte at a time with pauses when a
 * drip interval is set.
 */
#include "devserver/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <thread>

namespace vmrdev {

namespace {

// Short slices so that a waiting connection notices a stopping server quickly.
constexpr std::chrono::milliseconds kPollSlice{50};

void addressOf(const sockaddr_storage& addr, std::string& ip, int& port)
{
    // Zeroed so that an unknown address family yields an empty ip; port is then left as the caller
    // had it.
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        port = ntohs(in6->sin6_port);
    }
    ip = text;
}

} // namespace

TConnectionStream::TConnectionStream(int fd, SSL* ssl, const std::atomic<bool>& stopping,
                                     std::chrono::milliseconds readTimeout)
    : FFd(fd), FSsl(ssl), FStopping(stopping), FReadTimeout(readTimeout)
{
}

bool TConnectionStream::waitReadable(std::chrono::milliseconds timeout) const
{
    // Bytes already buffered, or decrypted by TLS but not yet read, are invisible to poll, so they
    // count as readable at once.
    if (FBufferPos < FBuffer.size() || (FSsl != nullptr && SSL_pending(FSsl) > 0)) {
        return true;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    if (FInHead) {
        // While the head is being read, the head deadline caps any wait.
        deadline = std::min(deadline, FHeadDeadline);
    }
    while (!FStopping && !FCutOff) {
        pollfd pfd{FFd, POLLIN, 0};
        int ready = ::poll(&pfd, 1, static_cast<int>(kPollSlice.count()));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // The deadline is checked only after a whole slice, so a wait can run past it by up to one
        // slice; EINTR just goes on to another slice.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
    }
    return false;
}

bool TConnectionStream::is_readable() const
{
    return waitReadable(FReadTimeout);
}

bool TConnectionStream::is_writable() const
{
    if (FCutOff || FStopping) {
        return false;
    }
    pollfd pfd{FFd, POLLOUT, 0};
    // A single poll for the whole read time-out, not split into slices.
    return ::poll(&pfd, 1, static_cast<int>(FReadTimeout.count())) > 0;
}

ssize_t TConnectionStream::fill()
{
    if (!waitReadable(FReadTimeout)) {
        return -1;
    }
    char chunk[16384];
    ssize_t n = 0;
    if (FSsl != nullptr) {
        n = SSL_read(FSsl, chunk, sizeof chunk);
        if (n <= 0) {
            // A clean TLS close reads as end of stream (0); any other failure reads as an error
            // (-1).
            return SSL_get_error(FSsl, static_cast<int>(n)) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
        }
    } else {
        do {
            n = ::recv(FFd, chunk, sizeof chunk, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            return n;
        }
    }
    // fill() is called only when the buffer is used up, so replacing it loses nothing.
    FBuffer.assign(chunk, static_cast<std::size_t>(n));
    FBufferPos = 0;
    return n;
}

ssize_t TConnectionStream::read(char* ptr, size_t size)
{
    if (FBufferPos >= FBuffer.size()) {
        ssize_t n = fill();
        if (n <= 0) {
            return n;
        }
    }
    std::size_t n = std::min(size, FBuffer.size() - FBufferPos);
    if (FInHead) {
        const auto lines =
            static_cast<std::size_t>(std::count(FBuffer.begin() + static_cast<std::ptrdiff_t>(FBufferPos),
                                                FBuffer.begin() + static_cast<std::ptrdiff_t>(FBufferPos + n), '\n'));
        // Only the bytes about to be handed out are charged, so a read that takes the head past
        // either budget cuts the connection off.
        if (n > FHeadBytesLeft || lines > FHeadLinesLeft) {
            cutOff();
            return -1;
        }
        FHeadBytesLeft -= n;
        FHeadLinesLeft -= lines;
    }
    std::copy_n(FBuffer.data() + FBufferPos, n, ptr);
    // Only bytes handed to the caller are captured, so captured() matches what was consumed, not
    // what still sits in the buffer.
    FCapture.append(FBuffer, FBufferPos, n);
    FBufferPos += n;
    return static_cast<ssize_t>(n);
}

bool TConnectionStream::readExactly(std::string& out, std::size_t n)
{
    char chunk[16384];
    while (n > 0) {
        ssize_t got = read(chunk, std::min(n, sizeof chunk));
        if (got <= 0) {
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(got));
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool TConnectionStream::readLine(std::string& out, std::size_t maxLength)
{
    out.clear();
    char c = 0;
    while (out.size() < maxLength) {
        // One byte at a time, so nothing past the line end is taken from the buffer.
        if (read(&c, 1) != 1) {
            return false;
        }
        if (c == '\n') {
            if (!out.empty() && out.back() == '\r') {
                out.pop_back();
            }
            return true;
        }
        out += c;
    }
    // maxLength characters without an LF make the read fail; with maxLength 2, "\r\n" still
    // succeeds, because the CR makes out one long when the LF arrives.
    return false;
}

ssize_t TConnectionStream::writeRaw(const char* ptr, size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        if (FCutOff || FStopping) {
            return -1;
        }
        ssize_t n = 0;
        if (FSsl != nullptr) {
            n = SSL_write(FSsl, ptr + done, static_cast<int>(size - done));
        } else {
            // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
            // SIGPIPE.
            n = ::send(FFd, ptr + done, size - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) {
                continue;
            }
        }
        // Zero or a failure ends the write; partial sends loop until all of size is out.
        if (n <= 0) {
            return -1;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

ssize_t TConnectionStream::write(const char* ptr, size_t size)
{
    if (FDripInterval.count() <= 0) {
        return writeRaw(ptr, size);
    }
    for (std::size_t i = 0; i < size; ++i) {
        if (writeRaw(ptr + i, 1) != 1) {
            return -1;
        }
        // Sleep in slices so that stopping the server is not held up by a slow drip.
        auto until = std::chrono::steady_clock::now() + FDripInterval;
        while (std::chrono::steady_clock::now() < until) {
            if (FStopping || FCutOff) {
                return -1;
            }
            // Each pause is min(50 ms, interval) long, with the flags checked again between
            // pauses.
            std::this_thread::sleep_for(std::min(kPollSlice, FDripInterval));
        }
    }
    return static_cast<ssize_t>(size);
}

void TConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // On failure, ip and port are left unchanged.
    if (::getpeername(FFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        addressOf(addr, ip, port);
    }
}

void TConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(FFd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        addressOf(addr, ip, port);
    }
}

void TConnectionStream::beginRequest(std::chrono::steady_clock::time_point headDeadline, std::size_t maxHeadBytes,
                                     std::size_t maxHeadLines)
{
    // The capture is reset for each request, so on a kept-alive connection it holds only this
    // request's bytes.
    FCapture.clear();
    FInHead = true;
    FHeadDeadline = headDeadline;
    FHeadBytesLeft = maxHeadBytes;
    FHeadLinesLeft = maxHeadLines;
}

void TConnectionStream::endHead()
{
    FInHead = false;
}

void TConnectionStream::cutOff()
{
    // The flag is set first, so the loops in waitReadable, writeRaw and write stop; the shutdown
    // then ends the connection in both directions.
    FCutOff = true;
    ::shutdown(FFd, SHUT_RDWR);
}

} // namespace vmrdev
