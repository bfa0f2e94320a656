#include "devserver/DevServer.h"

#include "devserver/StateFile.h"

#include <openssl/err.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vmrdev {

namespace {

// Bodies past this size are refused; the client's own limit is far below it.
constexpr std::size_t kMaxBody = 64u << 20;
// A client without a session has no use for more than a login form.
constexpr std::size_t kMaxAnonymousBody = 64u << 10;
// The request log keeps this many of the latest requests.
constexpr std::size_t kMaxLoggedRequests = 10000;

bool isLoopback(const std::string& ip)
{
    // Accepts IPv4 127.x, IPv6 ::1 and IPv4-mapped 127.x addresses, matched by prefix.
    return ip.rfind("127.", 0) == 0 || ip == "::1" || ip.rfind("::ffff:127.", 0) == 0;
}

std::string sslErrorText()
{
    // Takes the oldest queued OpenSSL error; with an empty queue the default text stays.
    unsigned long code = ERR_get_error();
    char text[256] = "unknown TLS error";
    if (code != 0) {
        ERR_error_string_n(code, text, sizeof text);
    }
    return text;
}

void applyReply(const THttpReply& reply, httplib::Response& res)
{
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        // emplace adds each header next to any already present instead of replacing it.
        res.headers.emplace(name, value);
    }
    if (!reply.contentType.empty()) {
        res.headers.emplace("Content-Type", reply.contentType);
    }
    // httplib adds Content-Length (and text/plain when a body has no type).
    res.body = reply.body;
}

} // namespace

TDevServer::TDevServer(TVault vault, TServerOptions options) : FOptions(std::move(options)), FApi(std::move(vault))
{
    // Either file alone switches TLS on; both must then load and match each other, or the
    // constructor throws.
    if (!FOptions.certFile.empty() || !FOptions.keyFile.empty()) {
        FSslContext = SSL_CTX_new(TLS_server_method());
        if (FSslContext == nullptr || SSL_CTX_use_certificate_chain_file(FSslContext, FOptions.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(FSslContext, FOptions.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(FSslContext) != 1) {
            std::string message =
                "cannot use certificate " + FOptions.certFile + " with key " + FOptions.keyFile + ": " + sslErrorText();
            // The context is freed here because a constructor that throws never reaches the
            // destructor.
            SSL_CTX_free(FSslContext);
            throw std::runtime_error(message);
        }
        // With auto-retry, reads and writes on blocking sockets do not return early after TLS
        // handles records that carry no application data.
        SSL_CTX_set_mode(FSslContext, SSL_MODE_AUTO_RETRY);
    }
    FEngine = std::make_unique<THttpEngine>(
        FSslContext,
        [this](TConnectionStream& stream, const httplib::Request& req, httplib::Response& res) {
            serve(stream, req, res);
        },
        FOptions.headTimeout);
    FEngine->set_keep_alive_max_count(1000000);
    FEngine->set_keep_alive_timeout(60);
}

TDevServer::~TDevServer()
{
    // stop() joins the threads that use the engine before it is destroyed; the context goes last
    // because the engine was given it.
    stop();
    FEngine.reset();
    SSL_CTX_free(FSslContext);
}

namespace {

// The HTTP library listens with a backlog of 5, so a burst of clients that
// connect at once (an import with 16 sessions) has its connections dropped and
// retried by TCP a second or more later. Listening again on the same socket
// raises the backlog; the library keeps no other handle on it to find it by.
void WidenListenBacklog(int port)
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(fds)) {
        // Entries that are not numbers, such as "." and "..", give 0 and are skipped, as are the
        // standard streams and the directory's own descriptor.
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == ::dirfd(fds)) {
            continue;
        }
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t addressSize = sizeof address;
        // Only a listening IPv4 socket on this server's port qualifies; calling listen() again on
        // it just updates its backlog.
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening == 1 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port) {
            ::listen(fd, SOMAXCONN);
        }
    }
    ::closedir(fds);
}

} // namespace

int TDevServer::start()
{
    // Calling start() again while the server runs returns the port already bound.
    if (FThread.joinable()) {
        return FPort;
    }
    // Port 0 lets the engine pick a free port and report it; a failed bind yields -1, which throws
    // below.
    FPort = FOptions.port == 0 ? FEngine->bind_to_any_port("127.0.0.1")
                               : (FEngine->bind_to_port("127.0.0.1", FOptions.port) ? FOptions.port : -1);
    if (FPort <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(FOptions.port));
    }
    WidenListenBacklog(FPort);
    if (!FOptions.stateFile.empty()) {
        FSaver = std::thread([this] { saveLoop(); });
    }
    FThread = std::thread([this] { FEngine->listen_after_bind(); });
    // Spins until the listener thread is accepting, so a caller can connect as soon as start()
    // returns.
    while (!FEngine->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return FPort;
}

void TDevServer::stop()
{
    {
        std::lock_guard lock(FMutex);
        // The flag is set under FMutex, so a waiter in waitUntilStopping cannot check it and then
        // miss the notification.
        FStopping = true;
    }
    FChanged.notify_all();
    FEngine->markStopping();
    if (FThread.joinable()) {
        FEngine->stop();
        FThread.join();
    }
    // The saver stops last, after the engine thread is joined; saveLoop returns only once every
    // counted change is written, so no persistChanges call is left waiting.
    if (FSaver.joinable()) {
        {
            std::lock_guard lock(FSaveMutex);
            FSaverStopping = true;
        }
        FSaveChanged.notify_all();
        FSaver.join();
    }
}

std::string TDevServer::baseUrl() const
{
    return std::string(isTls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + "/";
}

std::vector<TRecordedRequest> TDevServer::requests() const
{
    std::lock_guard lock(FMutex);
    // Returns a copy, so the caller can read it without holding the lock.
    return {FRequests.begin(), FRequests.end()};
}

void TDevServer::setFaults(TFaultSettings faults)
{
    std::lock_guard lock(FMutex);
    FFaults = std::move(faults);
}

bool TDevServer::waitUntilStopping(std::chrono::milliseconds limit)
{
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, limit, [&] { return FStopping; });
}

bool TDevServer::overRateLimit()
{
    if (FOptions.rateLimit <= 0) {
        return false;
    }
    const auto now = FOptions.clock ? FOptions.clock() : std::chrono::steady_clock::now();
    // Uses fixed one-second windows: with a limit of 3, the fourth request in the same second is
    // refused, and the count restarts with the next second; FOptions.clock, when set, replaces the
    // steady clock.
    const long long second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::lock_guard lock(FMutex);
    if (second != FRateWindow) {
        FRateWindow = second;
        FRateCount = 0;
    }
    return ++FRateCount > FOptions.rateLimit;
}

bool TDevServer::persistChanges()
{
    std::unique_lock lock(FSaveMutex);
    // Each change gets a ticket number. If tickets 1 to 3 share one failed write, FChangesFailed
    // becomes 3 and all three report failure, while ticket 4, saved later, reports success.
    const auto mine = ++FChangesMade;
    FSaveChanged.notify_all();
    FSaveChanged.wait(lock, [&] { return FChangesSaved >= mine; });
    return mine > FChangesFailed;
}

void TDevServer::saveLoop()
{
    std::unique_lock lock(FSaveMutex);
    for (;;) {
        FSaveChanged.wait(lock, [&] { return FChangesMade > FChangesSaved || FSaverStopping; });
        // Being woken with nothing left unsaved means stopping was asked for.
        if (FChangesMade == FChangesSaved) {
            return;
        }
        // Every change counted so far is in the vault already, so one write
        // covers them all, however many came while the last one ran.
        const auto upTo = FChangesMade;
        // The lock is released during the write, so requests can keep counting new changes while
        // it runs.
        lock.unlock();
        bool saved = true;
        try {
            writeStateFile(FOptions.stateFile, FApi.vaultJson());
        } catch (const std::exception& e) {
            std::cerr << "vmr-devserver: " << e.what() << "\n";
            saved = false;
        }
        lock.lock();
        if (!saved) {
            FChangesFailed = upTo;
        }
        FChangesSaved = upTo;
        FSaveChanged.notify_all();
    }
}

bool TDevServer::readBody(TConnectionStream& stream, const httplib::Request& req, std::string& body, std::size_t limit)
{
    // Chunked bodies are decoded here: a hex size line, that many bytes, then a line end, repeated
    // until a zero size.
    if (equalsNoCase(req.get_header_value("Transfer-Encoding"), "chunked")) {
        std::string line;
        for (;;) {
            if (!stream.readLine(line, 1024)) {
                return false;
            }
            std::size_t size = 0;
            try {
                // stoul parses the leading hex digits and stops at the first other character, so
                // "1a;ext" reads as 26.
                size = std::stoul(line, nullptr, 16);
            } catch (const std::exception&) {
                return false;
            }
            if (size == 0) {
                // Trailer lines up to the blank line.
                while (stream.readLine(line, 8192) && !line.empty()) {
                }
                return true;
            }
            // body never exceeds the limit, so this cannot wrap around as a sum could.
            if (size > limit - body.size() || !stream.readExactly(body, size) || !stream.readLine(line, 2)) {
                return false;
            }
        }
    }
    const std::string length = req.get_header_value("Content-Length");
    // With no length and no chunking the body is empty, and the read still counts as successful.
    if (length.empty()) {
        return true;
    }
    std::size_t size = 0;
    try {
        size = std::stoull(length);
    } catch (const std::exception&) {
        return false;
    }
    // A length above the limit fails before any byte is read.
    return size <= limit && stream.readExactly(body, size);
}

void TDevServer::serve(TConnectionStream& stream, const httplib::Request& req, httplib::Response& res)
{
    TRecordedRequest recorded;
    // The head must be taken from the capture before endHead(), and the head limits must be lifted
    // before the body is read.
    recorded.rawHead = stream.captured();
    recorded.tls = stream.isTls();
    stream.endHead();
    std::string remoteIp;
    stream.get_remote_ip_and_port(remoteIp, recorded.remotePort);
    parseRequestHead(recorded);
    const bool isLogin = recorded.path == "/api/login";
    const bool hasSession = FApi.hasSession(recorded);
    // The body is read even when it will be dropped, so the stream is left at the start of the
    // next request; without a session the limit is the smaller one.
    const bool bodyRead = readBody(stream, req, recorded.body, hasSession ? kMaxBody : kMaxAnonymousBody);
    if (!hasSession && !isLogin) {
        // Nobody logged in needs it answered, and nobody should fill the log with it.
        recorded.body.clear();
    }
    if (auto type = recorded.header("Content-Type"); type && containsNoCase(*type, "multipart/form-data")) {
        parseMultipart(recorded.body, headerParameter(*type, "boundary").value_or(""), recorded.parts);
    }

    TFaultSettings faults;
    int number = 0;
    {
        std::lock_guard lock(FMutex);
        number = ++FRequestCount;
        recorded.index = number;
        // Every request is logged before any fault applies, including requests that are then
        // refused; the oldest entries are dropped once the log is full.
        FRequests.push_back(recorded);
        if (FRequests.size() > kMaxLoggedRequests) {
            FRequests.pop_front();
        }
        // The fault settings are copied under the lock, so this request sees one consistent set
        // even if setFaults runs meanwhile.
        faults = FFaults;
    }

    if (!bodyRead) {
        res.status = 400;
        // After a failed body read the stream's position within the request is unknown, so the
        // connection is ended.
        stream.cutOff();
        return;
    }
    const bool adminRequest = FOptions.adminRoute && recorded.method == "GET" && recorded.path == "/admin/vault";
    // The admin vault read is not counted against the rate limit.
    if (!adminRequest && overRateLimit()) {
        applyReply({429, {{"Retry-After", "1"}}, kTextType, "err,Too many requests"}, res);
        return;
    }
    // from(n) holds from the n-th request on, and 0 or less turns the fault off; hangFromRequest 3
    // hangs request 3 and every later one.
    const auto from = [number](int first) { return first > 0 && number >= first; };
    if (from(faults.hangFromRequest)) {
        // The request hangs until the server stops, and the connection then ends without a reply.
        waitUntilStopping(std::chrono::hours(24));
        stream.cutOff();
        return;
    }
    if (number == faults.closeAtRequest) {
        // With storeBeforeClose the change is applied and saved first, so the client sees a
        // dropped connection for a request that did take effect.
        if (faults.storeBeforeClose) {
            bool changed = false;
            FApi.handle(recorded, &changed);
            if (changed && !FOptions.stateFile.empty()) {
                persistChanges();
            }
        }
        stream.cutOff();
        return;
    }
    if (faults.delay.count() > 0) {
        waitUntilStopping(faults.delay);
    }
    // The drip is set on every request, since the stream stays in use across kept-alive requests.
    stream.setDrip(from(faults.dripFromRequest) ? faults.dripInterval : std::chrono::milliseconds(0));

    THttpReply reply;
    // Canned replies are keyed by method and path, such as "POST /api/login", and take priority
    // over every other reply.
    if (auto canned = faults.cannedReplies.find(recorded.method + " " + recorded.path);
        canned != faults.cannedReplies.end()) {
        reply.status = canned->second.status;
        reply.headers = canned->second.headers;
        reply.body = canned->second.body;
    } else if (from(faults.errorFromRequest)) {
        reply = {500, {}, kTextType, faults.errorBody};
    } else if (adminRequest) {
        // The vault dump is served only to loopback clients.
        reply = isLoopback(remoteIp) ? THttpReply{200, {}, kJsonType, FApi.vaultJson()}
                                     : THttpReply{403, {}, kTextType, "err,Forbidden"};
    } else {
        if (isLogin && recorded.method == "POST" && FOptions.loginCost.count() > 0) {
            // A login waits loginCost before it is answered; if the server stops during the wait,
            // the connection ends instead.
            if (waitUntilStopping(FOptions.loginCost)) {
                stream.cutOff();
                return;
            }
        }
        bool changed = false;
        reply = FApi.handle(recorded, &changed);
        if (changed && !FOptions.stateFile.empty() && !persistChanges()) {
            // A change that could not be written to the state file turns the API's reply into a
            // 500.
            reply = {500, {}, kTextType, "err,The vault state could not be saved"};
        }
    }
    applyReply(reply, res);
}

} // namespace vmrdev
