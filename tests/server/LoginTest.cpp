/*
 * Tests Connect's login request and how its answer is judged. The tests check the exact form body
 * for plain and domain users, that a second Connect sends nothing, how canned replies are judged
 * by status and Location, and real failures: a wrong password, an absent server, and TLS reported
 * as unavailable. Each test builds its own DevServerFixture. The canned cases replace only POST
 * /api/login. The last test shows that Disconnect ends the session, so later calls fail until
 * Connect logs in again.
 */
#include "server/TlsSupport.h"
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using vmrdev::TCannedReply;

TEST(Login, FormCarriesLoginAndPasswordExactly)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect()) << session->ErrorMsg().toStdString();
    EXPECT_TRUE(session->Connected());

    const auto sent = server.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/api/login");
    // The form is URL-encoded: spaces appear as '+', the characters '&', '+' and '~' as percent
    // escapes, and '*' is left as it is.
    EXPECT_EQ(sent.body, "login=alice&password=S3cret+%26+%2Bpass%7E*");
    EXPECT_EQ(sent.headerValues("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(sent.headerValues("Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
    // Login carries no access-code header, because the key is sent only with record requests.
    EXPECT_TRUE(sent.headerValues("VMR-Access-Code").empty());
    EXPECT_TRUE(sent.headerValues("Expect").empty());
}

TEST(Login, DomainUserSendsFourFieldsInOrder)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl(), DevServerFixture::kDomainUser, DevServerFixture::kDomainPassword,
                               DevServerFixture::kDomain);
    ASSERT_TRUE(session->Connect()) << session->ErrorMsg().toStdString();
    // A domain user sends four fields in this order. The login field is domain and user joined by
    // a backslash, sent as %5C, and an apostrophe is sent as %27.
    EXPECT_EQ(server.lastRequest().body, "username=bob&domain=CORP&login=CORP%5Cbob&password=bob%27s+pass");
}

TEST(Login, SecondConnectSendsNothing)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    // Once connected, Connect returns true again without a second login, so the server sees one
    // request.
    ASSERT_TRUE(session->Connect());
    EXPECT_EQ(server.requests().size(), 1u);
}

struct TLoginCase
{
    const char* Name;
    TCannedReply Reply;
    bool Succeeds;
    int Code;
    QString Msg;
};

class LoginAnswers : public ::testing::TestWithParam<TLoginCase>
{
};

// The reply is judged by status and Location alone. The request count of 1 also shows that a
// redirect is not followed.
TEST_P(LoginAnswers, JudgedByStatusAndLocation)
{
    const TLoginCase& c = GetParam();
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    faults.cannedReplies["POST /api/login"] = c.Reply;
    server.setFaults(faults);

    auto session = MakeSession(server.baseUrl());
    EXPECT_EQ(session->Connect(), c.Succeeds);
    EXPECT_EQ(session->Connected(), c.Succeeds);
    EXPECT_EQ(session->ErrorCode(), c.Code);
    EXPECT_EQ(session->ErrorMsg(), c.Msg);
    // A redirect is never followed.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Shared by two cases: a Location containing "login=FAILED" marks a refused login whatever its
// letter case elsewhere.
const std::pair<std::string, std::string> kFailedLocation{"Location", "http://h/Static/Login.page?login=FAILED"};

// Only 303 and 200 can succeed, and only if Location does not report a failed login. A 303 to the
// failed page gives the fixed authentication message, while a 200 to it gives the status line.
// 302, 201 and 500 fail with their status lines even when the body looks like an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginAnswers,
    ::testing::Values(
        TLoginCase{"SeeOtherElsewhere", {303, {{"Location", "/app/main"}}, ""}, true, 0, ""},
        TLoginCase{"OkWithoutLocation", {200, {}, "welcome"}, true, 0, ""},
        TLoginCase{"SeeOtherToFailedLogin",
                   {303, {kFailedLocation}, ""},
                   false,
                   303,
                   "Cannot authenticate username or password"},
        TLoginCase{"OkToFailedLogin", {200, {kFailedLocation}, ""}, false, 200, "HTTP/1.1 200 OK"},
        TLoginCase{"LoginPageWithoutFailed", {303, {{"Location", "/static/login.page"}}, ""}, true, 0, ""},
        TLoginCase{"Found", {302, {{"Location", "/app"}}, ""}, false, 302, "HTTP/1.1 302 Found"},
        TLoginCase{"Created", {201, {}, ""}, false, 201, "HTTP/1.1 201 Created"},
        TLoginCase{"ServerError", {500, {}, "err,boom"}, false, 500, "HTTP/1.1 500 Internal Server Error"}),
    [](const auto& info) { return info.param.Name; });

TEST(Login, WrongPasswordAgainstTheServer)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl(), DevServerFixture::kUser, "wrong");
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(session->ErrorCode(), 303);
    EXPECT_EQ(session->ErrorMsg(), "Cannot authenticate username or password");
    EXPECT_FALSE(session->Connected());
}

TEST(Login, NoServerIsA999WithADescription)
{
    int port = 0;
    {
        // The fixture is destroyed at the end of this block, so its port is closed by the time the
        // session connects.
        DevServerFixture gone;
        port = gone.port();
    }
    auto session = MakeSession("127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(session->Connect());
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_FALSE(session->ErrorMsg().isEmpty());
    EXPECT_FALSE(session->Connected());
}

TEST(Login, WithoutTlsNothingIsSent)
{
    DevServerFixture server;
    // TLS is reported as unavailable. The override is cleared before any check, so later tests see
    // real availability. This failure has its own code, -999, with an empty message, and nothing
    // is sent.
    OverrideTlsAvailability([] { return false; });
    auto session = MakeSession(server.baseUrl());
    const bool connected = session->Connect();
    OverrideTlsAvailability({});
    EXPECT_FALSE(connected);
    EXPECT_EQ(session->ErrorCode(), -999);
    EXPECT_EQ(session->ErrorMsg(), "");
    EXPECT_FALSE(session->Connected());
    EXPECT_TRUE(server.requests().empty());
}

TEST(Login, ReconnectAfterDisconnectStartsAfresh)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    session->Disconnect();
    EXPECT_FALSE(session->Connected());
    TSafeboxList list;
    // After Disconnect, calls that need the session fail with 999 and "Not connected" and send no
    // request.
    session->GetSafeboxList(list);
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_EQ(session->ErrorMsg(), "Not connected");
    ASSERT_TRUE(session->Connect());
    EXPECT_EQ(server.requests().size(), 2u);
    // The new login got a cookie of its own: no cookie was sent with it.
    EXPECT_TRUE(server.lastRequest().cookies.empty());
}

} // namespace
