/*
 * Drives the development server's fault settings through DevServerFixture and checks how each
 * fault looks from an httplib client. The faults are a connection closed after reading a request,
 * error answers from some request on, canned replies per route, delayed, hanging and dripped
 * replies, and a server that never answers. The fixture numbers requests from 1, login included,
 * and keeps every request it read; the tests compare these after the fault. setFaults can be
 * called again in mid-test, as the drip test does.
 */
#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"
#include "tests/support/SilentServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

const std::string accountPath = "/safe/boxes/1/records/account";
// This body is sent more than once; once a copy is stored, the next send gets the duplicate
// answer.
const std::string accountBody = R"({"template":"account","name":"Mail","password":"","passwordRe":""})";

TEST(FaultTest, ClosesAfterReadingRequestNWithOrWithoutStoringIt)
{
    for (bool store : {false, true}) {
        DevServerFixture server;
        TApiClient client(server.baseUrl());
        client.loginAsAlice(); // request 1
        vmrdev::TFaultSettings faults;
        // Login is request 1, so the account post, request 2, is the one read and then dropped.
        faults.closeAtRequest = 2;
        faults.storeBeforeClose = store;
        server.setFaults(faults);

        auto lost = client.postJson(accountPath, accountBody);
        EXPECT_FALSE(lost) << "store " << store;
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.lastRequest().body, accountBody);
        // storeBeforeClose decides whether the dropped request still reaches the records.
        EXPECT_EQ(server.records().size(), store ? 1u : 0u);

        // Only request N is lost; the client's next request is answered (as a
        // duplicate when the lost one was stored).
        auto next = client.postJson(accountPath, accountBody);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->status, store ? 500 : 200);
    }
}

TEST(FaultTest, AnswersErrFromRequestNOn)
{
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    faults.errorFromRequest = 2;
    // This body is sent as is, with status 500.
    faults.errorBody = "err,Database is down";
    server.setFaults(faults);
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    for (int i = 0; i < 2; ++i) {
        auto result = client.postJson(accountPath, accountBody);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 500);
        EXPECT_EQ(result->body, "err,Database is down");
    }
    // Error answers store nothing.
    EXPECT_TRUE(server.records().empty());
}

TEST(FaultTest, CannedReplyReplacesTheAnswerOfOneRoute)
{
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    // Keys join the method and path with a space. The canned reply is sent in place of the route's
    // own answer, so this login sets no cookie.
    faults.cannedReplies["POST /api/login"] = {302, {{"Location", "/elsewhere"}, {"X-Extra", "1"}}, ""};
    faults.cannedReplies["POST /safe/boxes/1/records/file"] = {
        200, {{"Content-Type", "application/json"}}, R"({"id":"12"})"};
    server.setFaults(faults);
    TApiClient client(server.baseUrl());
    auto login = client.login(DevServerFixture::kUser, DevServerFixture::kPassword);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 302);
    EXPECT_EQ(login->get_header_value("Location"), "/elsewhere");
    EXPECT_EQ(login->get_header_value("X-Extra"), "1");
    EXPECT_FALSE(login->has_header("Set-Cookie"));

    auto file = client.postJson("/safe/boxes/1/records/file", "{}");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->body, R"({"id":"12"})");
    // The canned Content-Type is sent once, not added to a default one.
    EXPECT_EQ(file->get_header_value_count("Content-Type"), 1u);
    // Canned answers still count as requests read.
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(FaultTest, DelayedOrHangingRequestsOutlastAShortClientWait)
{
    vmrdev::TFaultSettings delayed;
    delayed.delay = 3s;
    vmrdev::TFaultSettings hanging;
    hanging.hangFromRequest = 1;
    // A 3 s delay and an endless hang both outlast the 200 ms read timeout set below.
    for (const auto& faults : {delayed, hanging}) {
        DevServerFixture server;
        server.setFaults(faults);
        TApiClient client(server.baseUrl());
        // 0 seconds plus 200000 microseconds gives a 200 ms read timeout.
        client.http().set_read_timeout(0, 200000);
        auto result = client.get("/safe/boxes");
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error(), httplib::Error::Read);
        EXPECT_EQ(server.requests().size(), 1u); // read, just not answered in time
    }
}

TEST(FaultTest, DripsTheReplyByteByByte)
{
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    // Dripping starts at request 1, so every reply, login included, is sent one byte at a time.
    faults.dripFromRequest = 1;
    faults.dripInterval = 1ms;
    server.setFaults(faults);
    TApiClient client(server.baseUrl());
    auto dripped = client.login(DevServerFixture::kUser, DevServerFixture::kPassword);
    ASSERT_TRUE(dripped);
    // At 1 ms per byte the login reply still completes, cookie included.
    EXPECT_EQ(dripped->status, 303);
    EXPECT_FALSE(client.sessionCookie().empty());

    // Slower than the client will wait between two bytes: the reply never completes.
    faults.dripInterval = 2s;
    server.setFaults(faults);
    client.http().set_read_timeout(0, 200000);
    EXPECT_FALSE(client.get("/safe/boxes"));
}

TEST(FaultTest, SilentServerAcceptsAndNeverAnswers)
{
    TSilentServer silent;
    TApiClient client(silent.baseUrl());
    client.http().set_read_timeout(0, 200000);
    auto result = client.get("/safe/boxes");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::Read);
    EXPECT_EQ(silent.acceptedCount(), 1);
}

TEST(FaultTest, KeepsOneConnectionForManyRequests)
{
    // httplib's own default closes a connection after five requests.
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    // Keep-alive is set before login, so all 21 requests can share one connection.
    client.http().set_keep_alive(true);
    client.loginAsAlice();
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(client.get("/safe/boxes"));
    }
    const auto all = server.requests();
    ASSERT_EQ(all.size(), 21u);
    for (const auto& request : all) {
        // The same client port on every request means a single TCP connection carried all of them.
        EXPECT_EQ(request.remotePort, all.front().remotePort) << "request " << request.index;
    }
}

} // namespace
