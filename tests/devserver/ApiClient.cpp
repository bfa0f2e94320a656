/*
 * Provides a small HTTP client, built on httplib, for the development server's tests, plus two
 * free helpers. login posts a form body encoded with formEncode and keeps the name=value pair of
 * the reply's Set-Cookie. get and postJson then send that cookie and an optional access-code
 * header on each request, so login must come first for routes that need a session. rawExchange
 * bypasses httplib and writes bytes over a plain IPv4 loopback socket.
 */
#include "tests/devserver/ApiClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace {

// httplib wants "scheme://host:port" without the path's slash.
std::string withoutSlash(std::string url)
{
    if (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url;
}

} // namespace

TApiClient::TApiClient(const std::string& baseUrl, const std::string& caFile) : FClient(withoutSlash(baseUrl))
{
    FClient.set_connection_timeout(5);
    FClient.set_read_timeout(10);
    // An empty caFile leaves httplib's certificate settings as they are; a given one is used as
    // the CA path, with verification switched on.
    if (!caFile.empty()) {
        FClient.set_ca_cert_path(caFile.c_str());
        FClient.enable_server_certificate_verification(true);
    }
}

std::string formEncode(const std::string& value)
{
    std::string out;
    for (unsigned char c : value) {
        // The cast to unsigned char keeps bytes above 0x7F valid input for isalnum. Example:
        // "S3cret & +pass~*" becomes "S3cret+%26+%2Bpass%7E*".
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            char hex[4];
            // hex holds "%XX" plus its terminator, exactly four chars.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

httplib::Result TApiClient::login(const std::string& login, const std::string& password, const std::string& domain)
{
    std::string form;
    // With a domain the form carries four fields; bob in CORP gives
    // username=bob&domain=CORP&login=CORP%5Cbob&password=... Without a domain it carries only
    // login and password.
    if (!domain.empty()) {
        form += "username=" + formEncode(login) + "&domain=" + formEncode(domain) + "&";
    }
    form += "login=" + formEncode(domain.empty() ? login : domain + "\\" + login) + "&password=" + formEncode(password);
    auto result = FClient.Post("/api/login", {{"Accept", "*/*"}}, form, "application/x-www-form-urlencoded");
    if (result) {
        auto setCookie = result->get_header_value("Set-Cookie");
        if (!setCookie.empty()) {
            // Keeps only the name=value part before the first ';' and drops attributes. A reply
            // without Set-Cookie leaves any earlier cookie in place.
            FCookie = setCookie.substr(0, setCookie.find(';'));
        }
    }
    return result;
}

void TApiClient::loginAsAlice()
{
    auto result = login(DevServerFixture::kUser, DevServerFixture::kPassword);
    // An empty cookie here means no session cookie has been kept.
    if (!result || FCookie.empty()) {
        throw std::runtime_error("test user cannot log in");
    }
}

httplib::Headers TApiClient::headers(const char* accessCode) const
{
    httplib::Headers list{{"Accept", "*/*"}};
    if (!FCookie.empty()) {
        list.emplace("Cookie", FCookie);
    }
    if (accessCode != nullptr) {
        // A non-null but empty code still sends the header, with an empty value.
        list.emplace("VMR-Access-Code", accessCode);
    }
    return list;
}

httplib::Result TApiClient::get(const std::string& path, const char* accessCode)
{
    return FClient.Get(path.c_str(), headers(accessCode));
}

httplib::Result TApiClient::postJson(const std::string& path, const std::string& body, const char* accessCode)
{
    return FClient.Post(path.c_str(), headers(accessCode), body, "application/json");
}

std::string rawExchange(int port, const std::string& request, bool* closedByServer)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The address is always IPv4 loopback; only the port varies.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        throw std::runtime_error("cannot connect to the test server");
    }
    timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[4096];
    ssize_t n = 0;
    // Reads until recv returns 0 on an orderly close, or -1 on an error or when the ten-second
    // SO_RCVTIMEO runs out.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    if (closedByServer != nullptr) {
        *closedByServer = n == 0 || errno == ECONNRESET;
    }
    ::close(fd);
    return reply;
}
