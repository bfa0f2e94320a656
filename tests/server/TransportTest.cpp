/*
 * Tests the session's transport against servers that misbehave. It covers TLS trust through a CA
 * file, time-outs, a cap on reply size, creating requests that are not resent, connection reuse
 * across sessions without cookies, the allowed URL schemes, and a bound on header lines. Each
 * failure leaves ErrorCode 999 with a message. Besides DevServerFixture and its fault settings,
 * TSilentServer never answers. TEndlessHeaderServer, defined here, accepts one connection and
 * streams header lines until the client gives up.
 */
#include "model/KeeTypes.h"
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"
#include "tests/support/SilentServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The fixture serves https, and the test options carry its CA, so the login and a four-entry
// listing both succeed and the server marks the last request as sent over TLS.
TEST(Tls, TrustedCertificateLogsInAndCarriesOn)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    ASSERT_EQ(server.baseUrl().rfind("https://", 0), 0u);
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected()) << session->ErrorMsg().toStdString();
    TSafeboxList list;
    session->GetSafeboxList(list);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_TRUE(server.lastRequest().tls);
}

class BadCertificates : public ::testing::TestWithParam<TTlsVariant>
{
};

// An empty request log shows the handshake failed before any HTTP bytes were sent.
TEST_P(BadCertificates, RefusedBeforeAnyRequestByte)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), GetParam());
    auto session = MakeSession(server.baseUrl());
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_FALSE(session->ErrorMsg().isEmpty());
    EXPECT_FALSE(session->Connected());
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, BadCertificates, ::testing::ValuesIn(kBadTlsVariants),
                         [](const auto& info) { return std::string(TlsVariantName(info.param)); });

TEST(Tls, TheSystemStoreDoesNotTrustTheTestCa)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    TVmr session(QString::fromStdString(server.baseUrl()), QString(), DevServerFixture::kUser,
                 DevServerFixture::kPassword);
    TTransferOptions options = TestTransferOptions();
    // Without the CA file only the system store is left, and it does not hold the test CA.
    options.CaFile.clear();
    session.SetTransferOptions(options);
    EXPECT_FALSE(session.Connect());
    EXPECT_EQ(session.ErrorCode(), 999);
    EXPECT_TRUE(server.requests().empty());
}

// Tries both schemes against a server that never answers. With a 2 s whole-request limit, the 30 s
// check is loose enough for slow machines yet still fails a wait without end.
TEST(TimeOuts, ServerThatNeverAnswers)
{
    TSilentServer silent;
    for (const char* scheme : {"http", "https"}) {
        auto session = MakeSession(silent.baseUrl(scheme));
        TTransferOptions options = TestTransferOptions();
        options.ConnectTimeoutMs = 1000;
        options.LowSpeedSeconds = 1;
        options.TotalTimeoutMs = 2000;
        session->SetTransferOptions(options);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(session->Connect());
        EXPECT_EQ(session->ErrorCode(), 999);
        // http waits for an answer, https for the handshake: both say why they gave up.
        EXPECT_TRUE(session->ErrorMsg().contains(
            QRegularExpression("too slow|timed out|timeout", QRegularExpression::CaseInsensitiveOption)))
            << session->ErrorMsg().toStdString();
        // Bounded by the time-out, not by the server.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
}

TEST(TimeOuts, DrippingReplyEndsAtTheWholeRequestLimit)
{
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    // From request 1 on, replies arrive in 100 ms steps, so the low-speed check never fires and
    // only the 1000 ms whole-request limit can end the login.
    faults.dripFromRequest = 1;
    faults.dripInterval = 100ms; // fast enough never to look stalled
    server.setFaults(faults);
    auto session = MakeSession(server.baseUrl());
    TTransferOptions options = TestTransferOptions();
    options.TotalTimeoutMs = 1000;
    session->SetTransferOptions(options);
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains("timed out", Qt::CaseInsensitive)) << session->ErrorMsg().toStdString();
}

TEST(Replies, LongerThanTheCapFail)
{
    DevServerFixture server;
    TTransferOptions options = TestTransferOptions();
    options.MaxReplyBytes = 1000;
    // The login runs first with the 1000-byte cap in force; the canned replies are set only after
    // it.
    auto session = LoggedIn(server, options);
    ASSERT_TRUE(session->Connected());
    vmrdev::TFaultSettings faults;
    // The error body is 4 + 1001 = 1005 bytes and the listing body 14 + 1000 + 2 = 1016 bytes, so
    // both are over the cap, although the second is valid JSON.
    faults.cannedReplies["POST /safe/boxes/1/records/account"] = {500, {}, "err," + std::string(1001, 'x')};
    faults.cannedReplies["GET /safe/boxes"] = {200, {}, R"({"safeboxes":[)" + std::string(1000, ' ') + "]}"};
    server.setFaults(faults);

    EXPECT_FALSE(session->ExportAccount(1, TKeePass2VmrEntry("A"), false));
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains("1000 bytes")) << session->ErrorMsg().toStdString();

    // The old entry is dropped even though the listing fails.
    TSafeboxList list{{"old", 1}};
    session->GetSafeboxList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(session->ErrorCode(), 999);
}

// The server reads the record, stores it and drops the connection without an
// answer. The client must not repeat the request on a new connection (libcurl
// would by itself on a reused one): that would store the record twice.
TEST(NoRepeat, CreatingRequestIsSentOnceWhenTheConnectionDies)
{
    for (const bool stored : {true, false}) {
        DevServerFixture server;
        auto session = LoggedIn(server);
        ASSERT_TRUE(session->Connected());
        vmrdev::TFaultSettings faults;
        // closeAtRequest = 2 cuts off the export, the request after the login, and
        // storeBeforeClose chooses whether the record was kept first. Two requests in the log show
        // the export went out once.
        faults.closeAtRequest = 2;
        faults.storeBeforeClose = stored;
        server.setFaults(faults);

        EXPECT_FALSE(session->ExportAccount(DevServerFixture::kBoxId, TKeePass2VmrEntry("Once"), false));
        EXPECT_EQ(session->ErrorCode(), 999);
        EXPECT_FALSE(session->ErrorMsg().isEmpty());
        EXPECT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.records(DevServerFixture::kBoxId).size(), stored ? 1u : 0u);

        // The session stays usable: the next request gets a new connection.
        EXPECT_TRUE(session->ExportAccount(DevServerFixture::kBoxId, TKeePass2VmrEntry("Next"), false))
            << session->ErrorMsg().toStdString();
    }
}

// A session that ends leaves its connection for the next one: the next login
// goes out on it, without the first session's cookie. When the server has
// dropped that connection by then, the login (which creates nothing) is sent
// again on a new one.
TEST(KeptConnections, NextSessionReusesTheConnectionButNotTheCookies)
{
    // On the first pass the second login reuses the first session's connection, giving three
    // requests and the same client port. On the second pass closeAtRequest = 2 drops that login,
    // and it is sent again on a new connection, giving four requests and a new port.
    for (const bool dropped : {false, true}) {
        DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
        ASSERT_TRUE(LoggedIn(server)->Connected());
        const auto first = server.requests();
        ASSERT_EQ(first.size(), 1u);
        if (dropped) {
            vmrdev::TFaultSettings faults;
            faults.closeAtRequest = 2;
            server.setFaults(faults);
        }

        auto second = LoggedIn(server);
        ASSERT_TRUE(second->Connected()) << second->ErrorMsg().toStdString();
        EXPECT_TRUE(second->ExportAccount(DevServerFixture::kBoxId, TKeePass2VmrEntry("Kept"), false));
        const auto all = server.requests();
        ASSERT_EQ(all.size(), dropped ? 4u : 3u);
        // all.size() - 2 is the login that succeeded, just before the export.
        const auto& login = all[all.size() - 2];
        EXPECT_EQ(login.path, all[0].path);
        EXPECT_TRUE(login.cookies.empty());
        EXPECT_FALSE(login.header("Cookie"));
        if (dropped)
            EXPECT_NE(login.remotePort, all[0].remotePort);
        else
            EXPECT_EQ(login.remotePort, all[0].remotePort);
        // The export is stored once in both passes.
        EXPECT_EQ(server.records(DevServerFixture::kBoxId).size(), 1u);
    }
}

TEST(Protocols, OnlyHttpAndHttps)
{
    // A file URL is refused even though its path contains "http".
    TVmr session("file:///etc/http", QString(), "u", "p");
    EXPECT_FALSE(session.Connect());
    EXPECT_EQ(session.ErrorCode(), 999);
    EXPECT_FALSE(session.ErrorMsg().isEmpty());
}

// A server on 127.0.0.1 that answers the first request with Head and then
// sends Line again and again until the client goes away.
class TEndlessHeaderServer
{
public:
    TEndlessHeaderServer(std::string head, std::string line) : FHead(std::move(head)), FLine(std::move(line))
    {
        // Binds the loopback address with port 0, so the system picks a free port, which
        // getsockname reads back. If any step fails, the constructor returns with FPort 0 and no
        // thread.
        FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(FListen, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(FListen, 4) != 0 ||
            getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TEndlessHeaderServer()
    {
        // Shutting down the listening socket lets a Serve still waiting in accept4 return, so the
        // join does not hang when no client connected.
        shutdown(FListen, SHUT_RDWR);
        if (FThread.joinable())
            FThread.join();
        close(FListen);
    }
    TEndlessHeaderServer(const TEndlessHeaderServer&) = delete;
    TEndlessHeaderServer& operator=(const TEndlessHeaderServer&) = delete;

    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort) + "/"; }

private:
    void Serve()
    {
        // Only the first client is served. It reads until the blank line that ends the request
        // headers or until the peer closes, sends Head once, then repeats Line.
        const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, std::size_t(got));
        }
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE
        // in the test process; the first failed send ends the loop.
        bool open = send(client, FHead.data(), FHead.size(), MSG_NOSIGNAL) >= 0;
        // Far beyond any bound; a client without one would still be reading.
        for (long sent = 0; open && sent < (long(1) << 30); sent += long(FLine.size()))
            open = send(client, FLine.data(), FLine.size(), MSG_NOSIGNAL) >= 0;
        // Reached once the client is gone or 1 << 30 bytes have been sent.
        close(client);
    }

    std::string FHead;
    std::string FLine;
    int FListen = -1;
    int FPort = 0;
    std::thread FThread;
};

// Head is sent once and Line repeated after it.
struct THeaderFloodCase
{
    const char* Name;
    std::string Head;
    std::string Line;
};

class HeaderFloods : public ::testing::TestWithParam<THeaderFloodCase>
{
};

TEST_P(HeaderFloods, EndAtTheBoundWithAClearFailure)
{
    TEndlessHeaderServer server(GetParam().Head, GetParam().Line);
    auto session = MakeSession(server.baseUrl());
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(session->ErrorCode(), 999);
    // The message must name header lines, so the stop comes from the client's header bound and not
    // from a time-out.
    EXPECT_TRUE(session->ErrorMsg().contains("header lines")) << session->ErrorMsg().toStdString();
}

// Three floods: header lines after a status line; trailer lines after the last, zero-length chunk
// of a chunked body; and an endless run of interim 100 Continue answers, each with one header
// line, where Head is empty so the flood starts at once.
INSTANTIATE_TEST_SUITE_P(
    Kinds, HeaderFloods,
    ::testing::Values(
        THeaderFloodCase{"Headers", "HTTP/1.1 200 OK\r\n", "X-Filler: " + std::string(100, 'a') + "\r\n"},
        THeaderFloodCase{"Trailers",
                         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: X-T\r\n\r\n2\r\n{}\r\n0\r\n",
                         "X-T: " + std::string(100, 'a') + "\r\n"},
        THeaderFloodCase{"InterimAnswers", "", "HTTP/1.1 100 Continue\r\nX-Filler: aaaaaaaa\r\n\r\n"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
