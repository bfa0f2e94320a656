#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <string>

namespace vmrdev {

// One client connection, plain or TLS, as a stream that the HTTP engine reads
// requests from and writes replies to. It keeps a copy of every byte handed to
// the engine since beginCapture(), so the server can record a request exactly
// as it arrived, and it can slow its writes down or be cut off, for tests.
class TConnectionStream : public httplib::Stream
{
public:
    TConnectionStream(int fd, SSL* ssl, const std::atomic<bool>& stopping, std::chrono::milliseconds readTimeout);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return FFd; }

    // Waits until a byte can be read; false at end of stream, on a time-out or when the server stops.
    bool waitReadable(std::chrono::milliseconds timeout) const;

    // Starts a request: clears the capture and, until endHead(), bounds what
    // may come before the body: the request line and headers must arrive by
    // headDeadline, in at most maxHeadBytes bytes and maxHeadLines lines; past
    // any bound, reads fail and the connection ends. A client that trickles
    // its headers cannot hold a worker for longer than that.
    void beginRequest(std::chrono::steady_clock::time_point headDeadline, std::size_t maxHeadBytes,
                      std::size_t maxHeadLines);
    void endHead();
    const std::string& captured() const { return FCapture; }

    // Reads exactly n bytes of a body (bypassing nothing: they are captured too).
    bool readExactly(std::string& out, std::size_t n);
    // Reads one line ending in LF, without the line end.
    bool readLine(std::string& out, std::size_t maxLength);

    void setDrip(std::chrono::milliseconds interval) { FDripInterval = interval; }
    // Shuts the socket down so that the reply being written is lost and the connection ends.
    void cutOff();
    bool isCutOff() const { return FCutOff; }
    bool isTls() const { return FSsl != nullptr; }

private:
    ssize_t fill();
    ssize_t writeRaw(const char* ptr, size_t size);

    int FFd;
    SSL* FSsl;
    const std::atomic<bool>& FStopping;
    std::chrono::milliseconds FReadTimeout;
    std::string FBuffer;
    std::size_t FBufferPos = 0;
    std::string FCapture;
    std::chrono::milliseconds FDripInterval{0};
    bool FInHead = false;
    std::chrono::steady_clock::time_point FHeadDeadline;
    std::size_t FHeadBytesLeft = 0;
    std::size_t FHeadLinesLeft = 0;
    bool FCutOff = false;
};

} // namespace vmrdev
