// What the server does against clients that are slow, hostile or too many.
#include "devserver/StateFile.h"
#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits for a condition, checking it often; false when it does not hold within ten seconds.
template <typename Condition> bool waitFor(Condition condition)
{
    // 1000 checks 10 ms apart make the ten seconds; the check after the loop catches a condition
    // that became true during the last sleep.
    for (int i = 0; i < 1000; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// A connection that sent these bytes and then nothing more.
class TStalledClient
{
public:
    // Connects to the loopback address and sends the bytes once; MSG_NOSIGNAL makes a closed
    // socket give an error instead of a signal.
    TStalledClient(int port, const std::string& bytes)
    {
        FFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (FFd < 0 || ::connect(FFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            throw std::runtime_error("cannot connect to the test server");
        }
        ::send(FFd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    ~TStalledClient() { ::close(FFd); }
    // Copying is deleted because each object closes the socket it owns.
    TStalledClient(const TStalledClient&) = delete;
    TStalledClient& operator=(const TStalledClient&) = delete;

    // True once the server has ended the connection (or sent anything at all).
    bool ended() const
    {
        // A zero timeout makes poll return at once; readable means data or end of stream has
        // arrived, which is why any reply counts as ended.
        pollfd pfd{FFd, POLLIN, 0};
        return ::poll(&pfd, 1, 0) > 0;
    }

private:
    int FFd = -1;
};

// Wraps inner in depth opening and depth closing characters; nested(2, '[', ']', "1") gives [[1]].
std::string nested(int depth, char open, char close, const std::string& inner)
{
    return std::string(static_cast<std::size_t>(depth), open) + inner +
           std::string(static_cast<std::size_t>(depth), close);
}

TEST(ServerLimitsTest, StalledClientsDoNotHoldTheWorkersOthersNeed)
{
    vmrdev::TServerOptions options;
    options.headTimeout = 1h; // they stay for the whole test
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    std::vector<std::unique_ptr<TStalledClient>> stalled;
    // Forty connections each send an unfinished head and then stay silent while the API client
    // must still be served.
    for (int i = 0; i < 40; ++i) {
        stalled.push_back(std::make_unique<TStalledClient>(server.port(), "POST /api/login HTTP/1.1\r\nHost: x"));
    }
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    auto listing = client.get("/safe/boxes", DevServerFixture::kAccessKey);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, 200);
    // Every stalled connection is still open and unanswered, so the server held them all while
    // serving the listing.
    for (const auto& s : stalled) {
        EXPECT_FALSE(s->ended());
    }
}

struct TBadHead
{
    const char* name;
    std::string bytes;
};

class BadHeadTest : public ::testing::TestWithParam<TBadHead>
{
};

TEST_P(BadHeadTest, EndsTheConnectionWithoutAReply)
{
    vmrdev::TServerOptions options;
    // A short head timeout lets the incomplete heads end quickly instead of stalling the test.
    options.headTimeout = 200ms;
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    bool closed = false;
    const std::string reply = rawExchange(server.port(), GetParam().bytes, &closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply.find("200 OK"), std::string::npos) << reply;
    // No bad head is recorded as a request.
    EXPECT_TRUE(server.requests().empty());
}

// Builds a complete GET head with count headers named X-0 onward; the TooManyHeaders case uses
// 200.
std::string manyHeaders(int count)
{
    std::string head = "GET /safe/boxes HTTP/1.1\r\n";
    for (int i = 0; i < count; ++i) {
        head += "X-" + std::to_string(i) + ": 1\r\n";
    }
    return head + "\r\n";
}

// TooLong is a complete head whose single header value is 70000 bytes long.
INSTANTIATE_TEST_SUITE_P(Heads, BadHeadTest,
                         ::testing::Values(TBadHead{"Stalled", "GET /safe/boxes HTTP/1.1\r\nHost: 127.0.0.1\r\n"},
                                           TBadHead{"Silent", ""}, TBadHead{"TooManyHeaders", manyHeaders(200)},
                                           TBadHead{"TooLong", "GET /safe/boxes HTTP/1.1\r\nX-Long: " +
                                                                   std::string(70000, 'v') + "\r\n\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ServerLimitsTest, KeepsNoBodyOfARequestWithoutASession)
{
    DevServerFixture server;
    TApiClient anonymous(server.baseUrl());
    auto refused = anonymous.postJson("/safe/boxes/1/records/account", R"({"name":"secret"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 303);
    // The refused request is recorded with an empty body even though one was sent.
    EXPECT_EQ(server.lastRequest().body, "");

    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    EXPECT_NE(server.lastRequest().body.find("password="), std::string::npos); // a login's own body is kept
    ASSERT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"kept"})")->status, 200);
    EXPECT_EQ(server.lastRequest().body, R"({"name":"kept"})");
}

class DeepJsonTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(DeepJsonTest, IsRefusedAsMalformed)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    auto deep = client.postJson("/safe/boxes/1/records/account", GetParam());
    ASSERT_TRUE(deep);
    // A body nested 100000 levels deep is refused as malformed, and nothing is stored.
    EXPECT_EQ(deep->status, 400);
    EXPECT_EQ(deep->body, "err,m:request.malformed");
    EXPECT_TRUE(server.records().empty());
    // Still serving.
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"after","note":[[1]]})")->status, 200);
}

// Three bodies nest 100000 levels deep as the note value: arrays, empty objects, and objects keyed
// by a.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DeepJsonTest,
    ::testing::Values(R"({"name":"a","note":)" + nested(100000, '[', ']', "1") + "}",
                      R"({"name":"a","note":)" + nested(100000, '{', '}', "") + "}", R"({"name":"a","note":)" + [] {
                          std::string json;
                          for (int i = 0; i < 100000; ++i) {
                              json += R"({"a":)";
                          }
                          // 100000 openings of {"a": are closed by 100000 braces after the
                          // innermost 1.
                          return json + "1" + std::string(100000, '}');
                      }() + "}"));

// A change is acknowledged only once it is in the state file.
TEST(ServerLimitsTest, AChangeThatCannotBeSavedIsNotAcknowledged)
{
    QTemporaryDir dir;
    vmrdev::TServerOptions options;
    // The state file's directory does not exist, so the first save fails.
    options.stateFile = dir.filePath("missing/state.json").toStdString();
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    auto created = client.postJson("/safe/boxes/1/records/account", R"({"name":"a"})");
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status, 500);
    EXPECT_EQ(created->body, "err,The vault state could not be saved");

    // Creating the directory lets the next save succeed, and the second record is then read back
    // from the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir("missing"));
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"b"})")->status, 200);
    auto saved = vmrdev::readStateFile(options.stateFile);
    ASSERT_TRUE(saved);
    // The search text includes the space that the state writer puts after a colon.
    EXPECT_NE(saved->find(R"("name": "b")"), std::string::npos) << *saved;
}

TEST(ServerLimitsTest, ALoginThatTakesLongLeavesOtherClientsServed)
{
    vmrdev::TServerOptions options;
    options.loginCost = 1h; // longer than the test: these logins are still being spent when it ends
    // The server is held in an optional so it can be destroyed while the login threads are still
    // waiting.
    std::optional<DevServerFixture> server(std::in_place, DevServerFixture::testVaultJson(), options);
    const std::string url = server->baseUrl();
    constexpr int kSessions = 16;
    std::atomic<int> answered{0};
    std::vector<std::thread> logins;
    for (int i = 0; i < kSessions; ++i) {
        logins.emplace_back([&] {
            TApiClient client(url);
            // A one-hour read timeout keeps each client waiting for its login reply until the
            // server goes away.
            client.http().set_read_timeout(3600);
            // Only a 303 reply counts as answered, so a login ended by shutdown adds nothing.
            if (auto result = client.login(DevServerFixture::kUser, DevServerFixture::kPassword);
                result && result->status == 303) {
                ++answered;
            }
        });
    }
    // Every login is read and being spent at once ...
    EXPECT_TRUE(waitFor([&] { return server->requests().size() == kSessions; }));
    // ... and another client is answered meanwhile.
    TApiClient other(url);
    auto listing = other.get("/safe/boxes");
    ASSERT_TRUE(listing);
    // The new client has no session, so its listing is redirected with 303; the point is that it
    // is answered at all.
    EXPECT_EQ(listing->status, 303);
    EXPECT_EQ(answered, 0);

    server.reset(); // ends the logins unanswered
    for (auto& login : logins) {
        login.join();
    }
    EXPECT_EQ(answered, 0);
}

TEST(ServerLimitsTest, ALoginWithACostStillLogsIn)
{
    vmrdev::TServerOptions options;
    options.loginCost = 1ms;
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"a"})")->status, 200);
}

TEST(ServerLimitsTest, RequestsBeyondTheRateLimitAreAnswered429)
{
    // The clock reads this counter as whole seconds, so incrementing it moves time forward exactly
    // one second.
    std::atomic<int> second{100};
    vmrdev::TServerOptions options;
    options.rateLimit = 2;
    options.clock = [&] { return std::chrono::steady_clock::time_point(std::chrono::seconds(second.load())); };
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    TApiClient client(server.baseUrl());

    // The login and the first post use the two requests allowed at second 100; every later request
    // in that second, including a login from a fresh client, gets 429.
    client.loginAsAlice();
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"first"})")->status, 200);
    for (const char* name : {"second", "third"}) {
        auto limited = client.postJson("/safe/boxes/1/records/account", std::string(R"({"name":")") + name + "\"}");
        ASSERT_TRUE(limited);
        EXPECT_EQ(limited->status, 429);
        EXPECT_EQ(limited->get_header_value("Retry-After"), "1");
    }
    EXPECT_EQ(TApiClient(server.baseUrl()).login(DevServerFixture::kUser, DevServerFixture::kPassword)->status, 429);
    EXPECT_EQ(server.records().size(), 1u);

    // At second 101 a new window opens and the next post is stored.
    ++second;
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"second"})")->status, 200);
    EXPECT_EQ(server.records().size(), 2u);
}

} // namespace
