/*
 * Tests exporting an account entry to a running dev server. They check what a logged-in session
 * sends, how server refusals end up in ErrorCode, ErrorMsg and ErrorSubj, and that a session that
 * never connected refuses without sending anything. Each test builds its own DevServerFixture and
 * session. LoggedIn hands back a session already past login, so the login request counts among the
 * server's requests. MakeAccount fixes every field but the title, which lets the expected JSON
 * body be written out literally.
 */
#include "model/KeeTypes.h"
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using vmrdev::TCannedReply;

// Returns an owned entry with a fixed URL, user name and password, so only the title differs
// between tests and the request body stays predictable.
std::unique_ptr<TKeePass2VmrEntry> MakeAccount(const QString& title)
{
    auto account = std::make_unique<TKeePass2VmrEntry>(title);
    account->SetURL("https://mail.example/in");
    account->SetUserName("me");
    account->SetPassword("pw");
    return account;
}

TEST(ExportAccount, SendsTheRecordWithTheSessionsHeadersOnly)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());
    const auto account = MakeAccount(QString::fromUtf8("P\xc5\x99\xc3\xadklad"));

    // The last argument false selects the plain "account" record path. The same call with true,
    // further down, ends in "account-sec" instead.
    ASSERT_TRUE(session->ExportAccount(DevServerFixture::kBoxId, *account, false)) << session->ErrorMsg().toStdString();
    EXPECT_EQ(session->ErrorCode(), 0);

    const auto sent = server.lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/safe/boxes/1/records/account");
    // Slashes in the URL go out escaped as \/, and the password is sent twice, as password and
    // passwordRe. Description, tags and note are present as empty strings rather than left out.
    EXPECT_EQ(sent.body,
              R"({"template":"account","name":"P\u0159\u00EDklad","serverAddress":"https:\/\/mail.example\/in",)"
              R"("loginName":"me","description":"","tags":"","note":"","password":"pw","passwordRe":"pw"})");
    EXPECT_EQ(sent.headerValues("Accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(sent.headerValues("VMR-Access-Code"), std::vector<std::string>{DevServerFixture::kAccessKey});
    // The export carries no Content-Type and no Expect header, and the access key appears exactly
    // once, as the sole value of VMR-Access-Code.
    EXPECT_TRUE(sent.headerValues("Content-Type").empty());
    EXPECT_TRUE(sent.headerValues("Expect").empty());
    // The cookie set at login must come with every later request, or the server would not tie the
    // export to the session.
    EXPECT_TRUE(sent.cookie(vmrdev::TVaultApi::kSessionCookie).has_value());

    const auto stored = server.records(DevServerFixture::kBoxId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, "account");
    EXPECT_EQ(stored[0].field("name"), std::string("P\xc5\x99\xc3\xadklad"));

    // Box kInnerBoxId shows up as 11 in the path, and the flag true switches the record kind to
    // account-sec.
    ASSERT_TRUE(session->ExportAccount(DevServerFixture::kInnerBoxId, *MakeAccount("Other"), true));
    EXPECT_EQ(server.lastRequest().path, "/safe/boxes/11/records/account-sec");
}

TEST(ExportAccount, EmptyAccessKeyIsSentEmptyOnce)
{
    DevServerFixture server;
    // MakeSession with only the URL leaves the access key empty. Login still succeeds, but the
    // export then meets the server's access-code check and gets 403.
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    EXPECT_FALSE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("A"), false));
    // The header is still sent when the key is empty, as one empty value rather than being
    // dropped.
    EXPECT_EQ(server.lastRequest().headerValues("VMR-Access-Code"), std::vector<std::string>{""});
    EXPECT_EQ(session->ErrorCode(), 403);
    EXPECT_EQ(session->ErrorMsg(), "m:AccessCodeValidator.missing");
}

// One canned server reply paired with the ErrorCode, ErrorMsg and ErrorSubj the session must
// derive from it. Name becomes the generated test's suffix.
struct TRefusalCase
{
    const char* Name;
    TCannedReply Reply;
    int Code;
    QString Msg;
    QString Subj;
};

class ExportRefusals : public ::testing::TestWithParam<TRefusalCase>
{
};

TEST_P(ExportRefusals, RecordedFromTheAnswer)
{
    const TRefusalCase& c = GetParam();
    DevServerFixture server;
    auto session = LoggedIn(server);
    vmrdev::TFaultSettings faults;
    // The canned reply is keyed by method and path, so only the export is replaced and login still
    // reaches the real handler.
    faults.cannedReplies["POST /safe/boxes/1/records/account"] = c.Reply;
    server.setFaults(faults);

    EXPECT_FALSE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("A"), false));
    EXPECT_EQ(session->ErrorCode(), c.Code);
    EXPECT_EQ(session->ErrorMsg(), c.Msg);
    EXPECT_EQ(session->ErrorSubj(), c.Subj);
    // A refused export leaves the session connected, so later calls can reuse it.
    EXPECT_TRUE(session->Connected());
    // A redirect is never followed.
    EXPECT_EQ(server.requests().size(), 2u);
}

// Worked cases: a body starting "ERR," yields the rest as the message, so "ERR,Bad, very bad"
// gives "Bad, very bad", with later commas kept. A JSON msg entry of severity "error" gives
// message and subject. Anything else, including severity WARN, an empty msg array, a 303 or an
// HTML page, gives the HTTP status line, such as "HTTP/1.1 422 Unprocessable Entity", and an empty
// subject.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefusals,
    ::testing::Values(
        TRefusalCase{"ErrBody", {400, {}, "ERR,Bad, very bad"}, 400, "Bad, very bad", ""},
        TRefusalCase{"JsonErrorForm",
                     {500, {}, R"({"msg":[{"severity":"error","subject":"name","message":"m:account.duplicate"}]})"},
                     500,
                     "m:account.duplicate",
                     "name"},
        TRefusalCase{"OtherSeverity",
                     {500, {}, R"({"msg":[{"severity":"WARN","subject":"n","message":"m"}]})"},
                     500,
                     "HTTP/1.1 500 Internal Server Error",
                     ""},
        TRefusalCase{"EmptyMsg", {422, {}, R"({"msg":[]})"}, 422, "HTTP/1.1 422 Unprocessable Entity", ""},
        TRefusalCase{
            "RedirectToLogin", {303, {{"Location", "/static/login.page"}}, ""}, 303, "HTTP/1.1 303 See Other", ""},
        TRefusalCase{"NotFoundHtml", {404, {}, "<html/>"}, 404, "HTTP/1.1 404 Not Found", ""}),
    [](const auto& info) { return info.param.Name; });

TEST(ExportAccount, ServerValidationAndClearingAfterSuccess)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    // The first "Dup" is accepted. The second is refused by the dev server's own duplicate check,
    // with no canned reply involved.
    ASSERT_TRUE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("Dup"), false));
    EXPECT_FALSE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("Dup"), false));
    EXPECT_EQ(session->ErrorCode(), 500);
    EXPECT_EQ(session->ErrorMsg(), "m:account.duplicate");
    EXPECT_EQ(session->ErrorSubj(), "name");

    // A success clears the code, message and subject left over from the refusal before it.
    ASSERT_TRUE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("Fresh"), false));
    EXPECT_EQ(session->ErrorCode(), 0);
    EXPECT_EQ(session->ErrorMsg(), "");
    EXPECT_EQ(session->ErrorSubj(), "");

    // SetAccessKey changes the key on a connected session, with no new login, and the very next
    // export already uses it.
    session->SetAccessKey("wrong");
    EXPECT_FALSE(session->ExportAccount(DevServerFixture::kBoxId, *MakeAccount("X"), false));
    EXPECT_EQ(session->ErrorMsg(), "m:AccessCodeValidator.invalid.password");
}

TEST(NotConnected, UploadsFailWithoutCrashingOrSending)
{
    DevServerFixture server;
    // The wrong password makes login fail, so every export below must stop inside the client.
    auto session = MakeSession(server.baseUrl(), DevServerFixture::kUser, "wrong");
    ASSERT_FALSE(session->Connect());
    const std::uint8_t bytes[] = {1};
    const TPwEntry attachment{"f", bytes, 1};
    auto account = MakeAccount("A");
    // With one attachment, ExportFile's index 0 points at an existing file, so the refusal shows
    // that the missing connection is checked first.
    account->AddDataFile(&attachment);

    EXPECT_FALSE(session->ExportAccount(1, *account, false));
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_EQ(session->ErrorMsg(), "Not connected");
    EXPECT_FALSE(session->ExportFile(1, *account, 0));
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_EQ(session->ErrorMsg(), "Not connected");
    // The only request the server saw is the failed login.
    EXPECT_EQ(server.requests().size(), 1u);
}

} // namespace
