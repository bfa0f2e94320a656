/*
 * Checks the development server's login form handling and its container listing. LoginTest posts
 * each TLoginCase's raw form body and expects a 303 either way, telling success from failure by
 * the Location header and by whether a cookie is set. The ListingTest cases log in, read
 * /safe/boxes or /safe/boxes/{id}/boxes and compare the JSON exactly; one case instead checks the
 * redirect without a valid session.
 */
#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <gtest/gtest.h>

namespace {

struct TLoginCase
{
    const char* name;
    // Sent as written, so each case chooses its own encoding.
    std::string form;
    bool succeeds;
};

class LoginTest : public ::testing::TestWithParam<TLoginCase>
{
};

TEST_P(LoginTest, AnswersSeeOtherAndSetsACookieOnlyForAGoodLogin)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    // Posted through httplib directly, bypassing TApiClient::login, so the form is neither rebuilt
    // nor encoded.
    auto result = client.http().Post("/api/login", GetParam().form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 303);
    const std::string location = result->get_header_value("Location");
    const bool failedPage =
        location.find("static/login.page") != std::string::npos && location.find("failed") != std::string::npos;
    EXPECT_EQ(failedPage, !GetParam().succeeds) << location;
    EXPECT_EQ(result->has_header("Set-Cookie"), GetParam().succeeds);
}

// Encoded so that blanks and reserved characters in the fixture passwords arrive intact.
const std::string alicePassword = "password=" + formEncode(DevServerFixture::kPassword);
const std::string bobPassword = "password=" + formEncode(DevServerFixture::kDomainPassword);

INSTANTIATE_TEST_SUITE_P(
    Forms, LoginTest,
    ::testing::Values(TLoginCase{"PlainUser", "login=alice&" + alicePassword, true},
                      TLoginCase{"UserNameInOtherCase", "login=ALICE&" + alicePassword, true},
                      TLoginCase{"WrongPassword", "login=alice&password=S3cret", false},
                      TLoginCase{"PasswordWithBlankSentRaw", "login=alice&password=S3cret & +pass~*", false},
                      TLoginCase{"UnknownUser", "login=carol&" + alicePassword, false},
                      TLoginCase{"NoLoginField", alicePassword, false},
                      TLoginCase{"DomainUserAllFourFields", "username=bob&domain=CORP&login=CORP%5Cbob&" + bobPassword,
                                 true},
                      TLoginCase{"DomainUserInLoginOnly", "login=CORP%5Cbob&" + bobPassword, true},
                      TLoginCase{"DomainUserWithoutDomain", "login=bob&" + bobPassword, false},
                      TLoginCase{"DomainUserInWrongDomain", "login=HOME%5Cbob&" + bobPassword, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ListingTest, ListsTopLevelAndContainersWithAnEmptyAccessCode)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();

    // An empty code still sends the VMR-Access-Code header, with no value.
    auto top = client.get("/safe/boxes", "");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, 200);
    EXPECT_EQ(top->body, R"({"safeboxes":[{"id":1,"name":"Personal","ownerName":"","type":"SAFEBOX"},)"
                         R"({"id":2,"name":"Shared","ownerName":"Jane Doe","type":"SAFEBOX"},)"
                         R"({"id":10,"name":"Team","ownerName":"","type":"FOLDER"}]})");

    // Id 12 is not among the top-level entries, so containers below the top level can be listed
    // too.
    auto inner = client.get("/safe/boxes/12/boxes");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->body, R"({"safeboxes":[{"id":13,"name":"Servers","ownerName":"","type":"SAFEBOX"}]})");

    auto unknown = client.get("/safe/boxes/99/boxes");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    // Error bodies start with "err,".
    EXPECT_EQ(unknown->body.rfind("err,", 0), 0u);
}

TEST(ListingTest, SendsOddElementsAsTheVaultDescribesThem)
{
    // Element members other than the server's own are passed through, so a
    // vault can describe replies a client must survive: a text id, a null
    // owner, a missing type, an element that is not an object, and a
    // container that repeats its own id (listing it again gives itself).
    DevServerFixture server(R"({"users":[{"user":"alice","password":"S3cret & +pass~*","accessKey":"k"}],
        "safeboxes":[{"id":"x7","name":"N","ownerName":null},42,
                     {"id":5,"name":"Loop","ownerName":"","type":"FOLDER","boxes":[
                        {"id":5,"name":"Loop","ownerName":"","type":"FOLDER"}]}]})");
    TApiClient client(server.baseUrl());
    client.loginAsAlice();

    auto top = client.get("/safe/boxes");
    ASSERT_TRUE(top);
    // Box 5's own boxes member is left out of the listing, while the odd members and elements come
    // back unchanged.
    EXPECT_EQ(top->body, R"({"safeboxes":[{"id":"x7","name":"N","ownerName":null},42,)"
                         R"({"id":5,"name":"Loop","ownerName":"","type":"FOLDER"}]})");
    auto loop = client.get("/safe/boxes/5/boxes");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->body, R"({"safeboxes":[{"id":5,"name":"Loop","ownerName":"","type":"FOLDER"}]})");
}

TEST(ListingTest, RedirectsToTheLoginPageWithoutAValidSession)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    // First no cookie at all, then a cookie the server never issued.
    for (const char* cookie : {"", "VMRSESSION=forged"}) {
        httplib::Headers headers{{"Accept", "*/*"}};
        if (*cookie != '\0') {
            headers.emplace("Cookie", cookie);
        }
        auto result = client.http().Get("/safe/boxes", headers);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 303) << cookie;
        EXPECT_NE(result->get_header_value("Location").find("static/login.page"), std::string::npos);
        // Unlike a failed login, the redirect carries no "failed" marker.
        EXPECT_EQ(result->get_header_value("Location").find("failed"), std::string::npos);
    }
}

} // namespace
