/*
 * Drives the development server through its HTTP API and checks both its replies and what it
 * stored. Each test builds a fresh DevServerFixture, logs in through TApiClient and posts JSON or
 * hand-written raw requests, then inspects the fixture's stored records and recorded requests, so
 * no state carries from one test to the next. The parameterised suite pairs each request with the
 * exact status, reply and record count expected afterwards. The other tests cover name sharing
 * between record kinds, field order and duplicate keys, multipart uploads, and how the request
 * recorder keeps headers, cookies and chunked bodies.
 */
#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds an account body by plain string concatenation, so no value is JSON-escaped and name, note
// and passwords must hold no quote or backslash; password and repeat default to the same value, so
// only the name decides acceptance unless a case overrides them.
std::string account(const std::string& name, const std::string& password = "p", const std::string& repeat = "p",
                    const std::string& note = "")
{
    return R"({"template":"account","name":")" + name +
           R"(","serverAddress":"","loginName":"","description":"",)"
           R"("tags":"","note":")" +
           note + R"(","password":")" + password + R"(","passwordRe":")" + repeat + "\"}";
}

// Builds the server's error reply for one field: a msg array with a single ERROR entry, compared
// byte for byte, so key order and the absence of spaces must match the server's output exactly.
std::string errorForm(const char* subject, const char* message)
{
    return std::string(R"({"msg":[{"severity":"ERROR","subject":")") + subject + R"(","message":")" + message + "\"}]}";
}

// One request case: the path and body to post, the access code to send, whether to send it once
// beforehand, and the expected status, reply and total record count afterwards.
struct TRecordCase
{
    const char* name;
    std::string path;
    std::string body;
    const char* accessCode; // null: no header
    bool sendTwice;         // the reply of the second, identical request counts
    int status;
    std::string reply; // exact, or an "err," prefix
    // Count of records across all boxes once the last reply arrives; duplicate cases expect 1
    // because their first, ignored send is stored.
    std::size_t storedAfter;
};

class RecordValidationTest : public ::testing::TestWithParam<TRecordCase>
{
};

TEST_P(RecordValidationTest, AnswersInTheServerErrorForms)
{
    const auto& c = GetParam();
    // A new server per case keeps records made by one case out of the next.
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    // The first reply is ignored; this send only creates the record that makes the second,
    // identical one a duplicate.
    if (c.sendTwice) {
        client.postJson(c.path, c.body, c.accessCode);
    }
    auto result = client.postJson(c.path, c.body, c.accessCode);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    // rfind at position 0 is a prefix test: when the expected reply starts with "err," only that
    // prefix is checked and the rest of the body is left free.
    if (c.reply.rfind("err,", 0) == 0) {
        EXPECT_EQ(result->body.rfind(c.reply, 0), 0u) << result->body;
    } else {
        EXPECT_EQ(result->body, c.reply);
    }
    EXPECT_EQ(server.records().size(), c.storedAfter);
}

const std::string accountPath = "/safe/boxes/1/records/account";
const std::string filePath = "/safe/boxes/1/records/file";
// The fixture's access key, sent in every case that is expected to get past the access-code check.
const char* key = DevServerFixture::kAccessKey;

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordValidationTest,
    ::testing::Values(
        TRecordCase{"Accepted", accountPath, account("Mail"), key, false, 200, R"({"id":1})", 1},
        TRecordCase{"SecretPathAccepted", "/safe/boxes/11/records/account-sec", account("Mail"), key, false, 200,
                    R"({"id":1})", 1},
        TRecordCase{"DuplicateName", accountPath, account("Mail"), key, true, 500,
                    errorForm("name", "m:account.duplicate"), 1},
        TRecordCase{"MissingName", accountPath, R"({"template":"account","password":"","passwordRe":""})", key, false,
                    500, errorForm("name", "m:account.name"), 0},
        TRecordCase{"EmptyName", accountPath, account(""), key, false, 500, errorForm("name", "m:account.name"), 0},
        TRecordCase{"PasswordRepeatDiffers", accountPath, account("Mail", "a", "b"), key, false, 500,
                    errorForm("passwordRe", "m:account.passwordRe"), 0},
        TRecordCase{"ValueTooLong", accountPath, account("Mail", "p", "p", std::string(1025, 'x')), key, false, 500,
                    errorForm("note", "m:cfg.err.stringtoolong"), 0},
        // 1024 characters of two bytes each: the limit counts characters, not bytes.
        TRecordCase{"LongestValueInCharacters", accountPath,
                    account("Mail", "p", "p",
                            [] {
                                // Builds 1024 copies of a two-byte UTF-8 sequence, 2048 bytes in
                                // all, which must pass while ValueTooLong's 1025 one-byte
                                // characters fail.
                                std::string s;
                                for (int i = 0; i < 1024; ++i) {
                                    s += "\xC3\xA9";
                                }
                                return s;
                            }()),
                    key, false, 200, R"({"id":1})", 1},
        TRecordCase{"NoAccessCode", accountPath, account("Mail"), nullptr, false, 403,
                    errorForm("accessCode", "m:AccessCodeValidator.missing"), 0},
        TRecordCase{"EmptyAccessCode", accountPath, account("Mail"), "", false, 403,
                    errorForm("accessCode", "m:AccessCodeValidator.missing"), 0},
        TRecordCase{"WrongAccessCode", accountPath, account("Mail"), "key=A", false, 403,
                    errorForm("accessCode", "m:AccessCodeValidator.invalid.password"), 0},
        TRecordCase{"UnknownSafebox", "/safe/boxes/77/records/account", account("Mail"), key, false, 404, "err,", 0},
        TRecordCase{"BodyNotJson", accountPath, "name=Mail", key, false, 400, "err,", 0},
        TRecordCase{"FileRecordAccepted", filePath, R"({"template":"file","name":"Mail","file":"a.txt"})", key, false,
                    200, R"({"id":1})", 1},
        TRecordCase{"DuplicateFileRecord", filePath, R"({"template":"file","name":"Mail"})", key, true, 500,
                    errorForm("name", "m:file.duplicate"), 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordTest, AccountAndItsFirstFileMayShareAName)
{
    // The first attached file of an account is filed under the account's own
    // title, so the two kinds of record must not clash.
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    ASSERT_EQ(client.postJson(accountPath, account("Mail"))->status, 200);
    ASSERT_EQ(client.postJson(filePath, R"({"template":"file","name":"Mail"})")->status, 200);
    // records(1) lists box 1 only; both the account and the file record must be there under the
    // same name.
    EXPECT_EQ(server.records(1).size(), 2u);
}

// A repeated JSON key keeps its first value, and fields are stored in the order they had in the
// body.
TEST(RecordTest, KeepsTheFieldsInTheirOrderAndTheFirstOfDuplicateKeys)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    auto result =
        client.postJson("/safe/boxes/13/records/account",
                        R"({"template":"account","name":"A\/b \u00e9","name":"Other","password":"","passwordRe":""})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    auto stored = server.records(13);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].kind, "account");
    EXPECT_EQ(stored[0].field("name"), "A/b \xC3\xA9");
    ASSERT_EQ(stored[0].fields.size(), 5u);
    EXPECT_EQ(stored[0].fields[0].first, "template");
    EXPECT_EQ(stored[0].fields[4].first, "passwordRe");
}

// A multipart upload written out by hand, the way the client sends it.
std::string uploadRequest(const std::string& cookie, const std::string& codePart, long long recordId)
{
    // The file part's bytes hold a NUL, a CRLF and a line starting with --Xy, a prefix of the
    // boundary; the length-12 std::string keeps the NUL that a plain literal would end at, so the
    // server must split only on the full --XyZ delimiter and keep binary content intact.
    const std::string body = "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"KTX-Access-Code\"\r\n"
                             "Content-Type: text/plain\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n"
                             "\r\n" +
                             codePart +
                             "\r\n"
                             "--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"file\"; filename=\"notes.bin\"\r\n"
                             "Content-Type: binary\r\n"
                             "Content-Transfer-Encoding: binary\r\n"
                             "\r\n" +
                             std::string("a\0b\r\n--Xy\r\nz", 12) +
                             "\r\n"
                             "--XyZ--\r\n";
    // Content-Length comes from body.size(), so it counts the embedded NUL; the header always
    // carries the right access code while the part carries codePart, which lets a test make the
    // two disagree.
    return "POST /safe/records/" + std::to_string(recordId) +
           "/upload/file HTTP/1.1\r\n"
           "Host: 127.0.0.1\r\n"
           "Cookie: " +
           cookie + "\r\nVMR-Access-Code: " + DevServerFixture::kAccessKey +
           "\r\n"
           "Content-Type: multipart/form-data; boundary=XyZ\r\n"
           "Connection: close\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(UploadTest, StoresTheFilePartAndRecordsEveryPartWithItsHeaders)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    auto created = client.postJson(filePath, R"({"template":"file","name":"Mail"})");
    ASSERT_EQ(created->status, 200);

    // "key=A&b c" in quoted-printable form.
    const std::string reply = rawExchange(server.port(), uploadRequest(client.sessionCookie(), "key=3DA&b c", 1));
    // rawExchange returns the raw reply, so this prefix check pins the exact status line.
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;

    auto stored = server.records(1);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].hasUpload);
    EXPECT_EQ(stored[0].uploadName, "notes.bin");
    EXPECT_EQ(stored[0].uploadBytes, std::string("a\0b\r\n--Xy\r\nz", 12));

    // The upload is the last recorded request, kept with each multipart part's name, filename
    // flag, undecoded data and headers in their sent order.
    const auto upload = server.lastRequest();
    ASSERT_EQ(upload.parts.size(), 2u);
    EXPECT_EQ(upload.parts[0].name, "KTX-Access-Code");
    EXPECT_FALSE(upload.parts[0].hasFilename);
    EXPECT_EQ(upload.parts[0].data, "key=3DA&b c");
    ASSERT_EQ(upload.parts[1].headers.size(), 3u);
    EXPECT_EQ(upload.parts[1].headers[0].name, "Content-Disposition");
    // headers[1] is the part's Content-Type, sent as binary.
    EXPECT_EQ(upload.parts[1].headers[1].value, "binary");
    EXPECT_EQ(upload.parts[1].headers[2].name, "Content-Transfer-Encoding");
}

TEST(UploadTest, RefusesAWrongCodeInThePartAndAnUnknownRecord)
{
    DevServerFixture server;
    TApiClient client(server.baseUrl());
    client.loginAsAlice();
    ASSERT_EQ(client.postJson(filePath, R"({"template":"file","name":"Mail"})")->status, 200);

    // The header carries the right code; the part decodes to "key=B".
    const std::string wrong = rawExchange(server.port(), uploadRequest(client.sessionCookie(), "key=3DB", 1));
    // The header code is right but the part decodes to a wrong one, and the upload is still
    // refused with 403.
    EXPECT_NE(wrong.find("403"), std::string::npos) << wrong;
    EXPECT_NE(wrong.find("m:AccessCodeValidator.invalid.password"), std::string::npos);

    // An id that is in no box and one too large for a 64-bit integer must both be answered 404.
    for (const char* id : {"9", "99999999999999999999"}) {
        std::string request = uploadRequest(client.sessionCookie(), "key=3DA&b c", 9);
        // The request is built for id 9 and its path segment swapped afterwards, because
        // uploadRequest takes a long long that cannot hold the second id.
        request.replace(request.find("/9/"), 3, std::string("/") + id + "/");
        const std::string unknown = rawExchange(server.port(), request);
        EXPECT_EQ(unknown.rfind("HTTP/1.1 404 ", 0), 0u) << unknown;
    }
    // None of the refused uploads attached anything to record 1.
    EXPECT_FALSE(server.records(1).at(0).hasUpload);
}

TEST(RecordingTest, KeepsHeadersInOrderWithDuplicatesAndTheExactBytes)
{
    DevServerFixture server;
    // A login's body is kept even though no session exists yet.
    const std::string head = "POST /api/login?a=1&b=%20 HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n"
                             "X-B: 2\r\n"
                             "vmr-access-code: one\r\n"
                             "X-A: 1\r\n"
                             "VMR-Access-Code:  two \r\n"
                             "Cookie: s=1; t=2\r\n"
                             "Cookie: u=3\r\n"
                             "Transfer-Encoding: chunked\r\n"
                             "Connection: close\r\n"
                             "\r\n";
    // The body is sent as chunks of 3 and 2 bytes and a closing zero chunk, and is recorded joined
    // as abcde.
    rawExchange(server.port(), head + "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");

    ASSERT_EQ(server.requests().size(), 1u);
    const auto r = server.lastRequest();
    EXPECT_EQ(r.index, 1);
    EXPECT_FALSE(r.tls);
    EXPECT_EQ(r.rawHead, head);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/login");
    EXPECT_EQ(r.query, "a=1&b=%20");
    // headers[0] is Host; names keep their sent case and order, and repeated names stay separate
    // entries.
    ASSERT_GE(r.headers.size(), 4u);
    EXPECT_EQ(r.headers[1].name, "X-B");
    EXPECT_EQ(r.headers[2].name, "vmr-access-code");
    EXPECT_EQ(r.headers[3].name, "X-A");
    // headerValues matches names without regard to case and trims the spaces around the second
    // value.
    EXPECT_EQ(r.headerValues("VMR-Access-Code"), (std::vector<std::string>{"one", "two"}));
    // Cookies from both Cookie headers are split on semicolons and listed in the order sent.
    EXPECT_EQ(r.cookies, (std::vector<std::pair<std::string, std::string>>{{"s", "1"}, {"t", "2"}, {"u", "3"}}));
    EXPECT_EQ(r.body, "abcde");
}

// A chunk size near the largest number must not wrap the body limit around:
// the server refuses the body as too big instead of reading on.
TEST(RecordingTest, RefusesAChunkSizeBeyondTheBodyLimit)
{
    DevServerFixture server;
    const std::string request = "POST /api/login HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n"
                                "Transfer-Encoding: chunked\r\n"
                                "\r\n"
                                "3\r\nabc\r\n"
                                "ffffffffffffffff\r\n"
                                "more";
    bool closed = false;
    // rawExchange sets closed when the server ends the connection; here it must end without
    // sending any reply.
    const std::string reply = rawExchange(server.port(), request, &closed);
    EXPECT_TRUE(closed) << "the server is still reading the body";
    EXPECT_EQ(reply, "");
    ASSERT_EQ(server.requests().size(), 1u);
    // The request is still recorded, with only the first chunk as its body.
    EXPECT_EQ(server.lastRequest().body, "abc");
}

} // namespace
