#include "devserver/DevServer.h"

#include <openssl/err.h>

#include <stdexcept>

namespace vmrdev {

namespace {

// Bodies past this size are refused; the client's own limit is far below it.
constexpr std::size_t kMaxBody = 64u << 20;

std::string sslErrorText()
{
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
    if (!FOptions.certFile.empty() || !FOptions.keyFile.empty()) {
        FSslContext = SSL_CTX_new(TLS_server_method());
        if (FSslContext == nullptr || SSL_CTX_use_certificate_chain_file(FSslContext, FOptions.certFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(FSslContext, FOptions.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(FSslContext) != 1) {
            std::string message =
                "cannot use certificate " + FOptions.certFile + " with key " + FOptions.keyFile + ": " + sslErrorText();
            SSL_CTX_free(FSslContext);
            throw std::runtime_error(message);
        }
        SSL_CTX_set_mode(FSslContext, SSL_MODE_AUTO_RETRY);
    }
    FEngine = std::make_unique<THttpEngine>(FSslContext, [this](TConnectionStream& stream, const httplib::Request& req,
                                                                httplib::Response& res) { serve(stream, req, res); });
    FEngine->set_keep_alive_max_count(1000000);
    FEngine->set_keep_alive_timeout(60);
}

TDevServer::~TDevServer()
{
    stop();
    FEngine.reset();
    SSL_CTX_free(FSslContext);
}

int TDevServer::start()
{
    if (FThread.joinable()) {
        return FPort;
    }
    FPort = FOptions.port == 0 ? FEngine->bind_to_any_port("127.0.0.1")
                               : (FEngine->bind_to_port("127.0.0.1", FOptions.port) ? FOptions.port : -1);
    if (FPort <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1 port " + std::to_string(FOptions.port));
    }
    FThread = std::thread([this] { FEngine->listen_after_bind(); });
    while (!FEngine->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return FPort;
}

void TDevServer::stop()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    FEngine->markStopping();
    if (FThread.joinable()) {
        FEngine->stop();
        FThread.join();
    }
}

std::string TDevServer::baseUrl() const
{
    return std::string(isTls() ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort) + "/";
}

std::vector<TRecordedRequest> TDevServer::requests() const
{
    std::lock_guard lock(FMutex);
    return FRequests;
}

void TDevServer::setFaults(TFaultSettings faults)
{
    std::lock_guard lock(FMutex);
    FFaults = std::move(faults);
}

void TDevServer::waitUntilStopping(std::chrono::milliseconds limit)
{
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, limit, [&] { return FStopping; });
}

bool TDevServer::readBody(TConnectionStream& stream, const httplib::Request& req, std::string& body)
{
    if (equalsNoCase(req.get_header_value("Transfer-Encoding"), "chunked")) {
        std::string line;
        for (;;) {
            if (!stream.readLine(line, 1024)) {
                return false;
            }
            std::size_t size = 0;
            try {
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
            // body never exceeds kMaxBody, so this cannot wrap around as a sum could.
            if (size > kMaxBody - body.size() || !stream.readExactly(body, size) || !stream.readLine(line, 2)) {
                return false;
            }
        }
    }
    const std::string length = req.get_header_value("Content-Length");
    if (length.empty()) {
        return true;
    }
    std::size_t size = 0;
    try {
        size = std::stoull(length);
    } catch (const std::exception&) {
        return false;
    }
    return size <= kMaxBody && stream.readExactly(body, size);
}

void TDevServer::serve(TConnectionStream& stream, const httplib::Request& req, httplib::Response& res)
{
    TRecordedRequest recorded;
    recorded.rawHead = stream.captured();
    recorded.tls = stream.isTls();
    std::string remoteIp;
    stream.get_remote_ip_and_port(remoteIp, recorded.remotePort);
    parseRequestHead(recorded);
    const bool bodyRead = readBody(stream, req, recorded.body);
    if (auto type = recorded.header("Content-Type"); type && containsNoCase(*type, "multipart/form-data")) {
        parseMultipart(recorded.body, headerParameter(*type, "boundary").value_or(""), recorded.parts);
    }

    TFaultSettings faults;
    int number = 0;
    {
        std::lock_guard lock(FMutex);
        number = ++FRequestCount;
        recorded.index = number;
        FRequests.push_back(recorded);
        faults = FFaults;
    }

    if (!bodyRead) {
        res.status = 400;
        stream.cutOff();
        return;
    }
    const auto from = [number](int first) { return first > 0 && number >= first; };
    if (from(faults.hangFromRequest)) {
        waitUntilStopping(std::chrono::hours(24));
        stream.cutOff();
        return;
    }
    if (number == faults.closeAtRequest) {
        if (faults.storeBeforeClose) {
            FApi.handle(recorded);
        }
        stream.cutOff();
        return;
    }
    if (faults.delay.count() > 0) {
        waitUntilStopping(faults.delay);
    }
    stream.setDrip(from(faults.dripFromRequest) ? faults.dripInterval : std::chrono::milliseconds(0));

    THttpReply reply;
    if (auto canned = faults.cannedReplies.find(recorded.method + " " + recorded.path);
        canned != faults.cannedReplies.end()) {
        reply.status = canned->second.status;
        reply.headers = canned->second.headers;
        reply.body = canned->second.body;
    } else if (from(faults.errorFromRequest)) {
        reply = {500, {}, kTextType, faults.errorBody};
    } else if (FOptions.adminRoute && recorded.method == "GET" && recorded.path == "/admin/vault") {
        reply = {200, {}, kJsonType, FApi.vaultJson()};
    } else {
        reply = FApi.handle(recorded);
    }
    applyReply(reply, res);
}

} // namespace vmrdev
