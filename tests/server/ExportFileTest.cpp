/*
 * Google Test checks for TVmr::ExportFile against DevServerFixture. Each export is a request that
 * creates a record, POST /safe/boxes/<box>/records/file, followed by a multipart upload to
 * /safe/records/<id>/upload/file, where the id is read from the JSON reply to the first request.
 * The login request comes first in the server's list. TAttached owns the attachment bytes that its
 * TPwEntry points at. Canned replies and fault settings drive the cases that decide whether the
 * upload happens, and what code and message the session keeps.
 */
#include "model/KeeTypes.h"
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vmrdev::TCannedReply;

// An account with one attached file whose bytes live in the fixture.
struct TAttached
{
    // Bytes is declared before Entry, so it is built first and Entry's pointer refers to the
    // stored data.
    explicit TAttached(std::string data, const char* name = "C:\\keys\\id.pem")
        : Bytes(std::move(data)), Entry{name, reinterpret_cast<const std::uint8_t*>(Bytes.data()),
                                        std::uint32_t(Bytes.size())},
          Account(QStringLiteral("Mail"))
    {
        Account.SetPassword("pw");
        Account.AddDataFile(&Entry);
    }

    std::string Bytes;
    TPwEntry Entry;
    TKeePass2VmrEntry Account;
};

TEST(ExportFile, RecordThenMultipartUpload)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());
    // The seven bytes include a NUL, CRLF, a boundary-like "--x" and 0xff, to show the body is
    // sent without any change. The explicit length is needed because of the NUL.
    TAttached file(std::string("\0\r\n--x\xff", 7));

    ASSERT_TRUE(session->ExportFile(DevServerFixture::kBoxId, file.Account, 0)) << session->ErrorMsg().toStdString();
    const auto sent = server.requests();
    // Three requests in total: login, record creation, then the upload.
    ASSERT_EQ(sent.size(), 3u);

    const auto& record = sent[1];
    EXPECT_EQ(record.path, "/safe/boxes/1/records/file");
    EXPECT_TRUE(record.headerValues("Content-Type").empty());
    // The record body has no Content-Type header. It carries the full Windows path, and the
    // password goes into sec-note.
    EXPECT_EQ(record.body, R"({"template":"file","name":"Mail","description":"","file":"C:\\keys\\id.pem",)"
                           R"("access_key":"key=A&b c","note":"","tags":"","sec-note":"Password = pw\r\n"})");

    const auto& upload = sent[2];
    const auto stored = server.records(DevServerFixture::kBoxId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(upload.path, "/safe/records/" + std::to_string(stored[0].id) + "/upload/file");
    EXPECT_EQ(upload.headerValues("VMR-Access-Code"), std::vector<std::string>{DevServerFixture::kAccessKey});
    const std::string contentType = upload.header("Content-Type").value_or("");
    ASSERT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
    const std::string boundary = contentType.substr(std::string("multipart/form-data; boundary=").size());
    EXPECT_EQ(upload.body, "--" + boundary +
                               "\r\n"
                               "Content-Disposition: form-data; name=\"KTX-Access-Code\"\r\n"
                               "Content-Type: text/plain\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n"
                               "\r\n"
                               "key=3DA&b=20c\r\n"
                               "--" +
                               boundary +
                               "\r\n"
                               "Content-Disposition: form-data; name=\"file\"; filename=\"id.pem\"\r\n"
                               "Content-Type: binary\r\n"
                               "Content-Transfer-Encoding: binary\r\n"
                               "\r\n" +
                               file.Bytes + "\r\n--" + boundary + "--\r\n");
    EXPECT_TRUE(stored[0].hasUpload);
    EXPECT_EQ(stored[0].uploadBytes, file.Bytes);
    EXPECT_EQ(stored[0].uploadName, "id.pem");
}

TEST(ExportFile, NonAsciiFileNameGoesAsEncodedWords)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    TAttached file("data", "\xe8\xed\x73lo.txt"); // "čísl" in windows-1250 is not what matters: any non-ASCII
    ASSERT_TRUE(session->ExportFile(DevServerFixture::kBoxId, file.Account, 0)) << session->ErrorMsg().toStdString();
    const auto upload = server.lastRequest();
    ASSERT_EQ(upload.parts.size(), 2u);
    const std::string filename = upload.parts[1].filename;
    // The name is an RFC 2047 encoded word. substr(10, size - 12) strips the 10-character
    // "=?UTF-8?B?" prefix and the 2-character "?=" suffix, leaving Base64 of the UTF-8 name.
    EXPECT_EQ(filename.rfind("=?UTF-8?B?", 0), 0u) << filename;
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(filename.substr(10, filename.size() - 12))),
              file.Account.GetDataFiles(0).Name().toUtf8());
}

TEST(ExportFile, SizeLimitIsCheckedBeforeAnythingIsSent)
{
    DevServerFixture server;
    TTransferOptions options = TestTransferOptions();
    // 15 MB through a debug build of the server, which then works on it for a while.
    options.TotalTimeoutMs = 120000;
    options.LowSpeedSeconds = 60;
    auto session = LoggedIn(server, options);
    ASSERT_TRUE(session->Connected());
    TAttached over(std::string(size_t(TVmr::kMaxFileSize) + 1, 'x'));
    // One byte over kMaxFileSize is refused with code 999, and only the login request reaches the
    // server.
    EXPECT_FALSE(session->ExportFile(DevServerFixture::kBoxId, over.Account, 0));
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_EQ(session->ErrorMsg(), "File size exceeded limit (15000000)");
    EXPECT_EQ(server.requests().size(), 1u);

    TAttached exact(std::string(size_t(TVmr::kMaxFileSize), 'y'));
    // A file of exactly kMaxFileSize bytes is accepted, so the limit is inclusive.
    ASSERT_TRUE(session->ExportFile(DevServerFixture::kBoxId, exact.Account, 0)) << session->ErrorMsg().toStdString();
    const auto stored = server.records(DevServerFixture::kBoxId);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].uploadBytes.size(), size_t(TVmr::kMaxFileSize));
}

struct TRecordReplyCase
{
    const char* Name;
    TCannedReply Reply;
    bool Succeeds;
    int Code;
    QString Msg;
    std::string UploadPath; // empty: no upload is attempted
};

class FileRecordReplies : public ::testing::TestWithParam<TRecordReplyCase>
{
};

TEST_P(FileRecordReplies, DecideTheUpload)
{
    const TRecordReplyCase& c = GetParam();
    DevServerFixture server;
    auto session = LoggedIn(server);
    vmrdev::TFaultSettings faults;
    faults.cannedReplies["POST /safe/boxes/1/records/file"] = c.Reply;
    // The upload itself is answered by a canned success so that any record id works.
    faults.cannedReplies["POST " + (c.UploadPath.empty() ? std::string("/none") : c.UploadPath)] = {200, {}, "{}"};
    server.setFaults(faults);
    TAttached file("abc");

    EXPECT_EQ(session->ExportFile(DevServerFixture::kBoxId, file.Account, 0), c.Succeeds);
    EXPECT_EQ(session->ErrorCode(), c.Code);
    EXPECT_EQ(session->ErrorMsg(), c.Msg);
    const auto sent = server.requests();
    // Without an upload only login and the record request are sent.
    ASSERT_EQ(sent.size(), c.UploadPath.empty() ? 2u : 3u);
    if (!c.UploadPath.empty()) {
        EXPECT_EQ(sent[2].path, c.UploadPath);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileRecordReplies,
    ::testing::Values(
        TRecordReplyCase{"IdAsNumber", {200, {}, R"({"id":42})"}, true, 0, "", "/safe/records/42/upload/file"},
        TRecordReplyCase{"IdAsText", {201, {}, R"({"id":"43","id":"7"})"}, true, 0, "", "/safe/records/43/upload/file"},
        TRecordReplyCase{"NoId", {200, {}, R"({"ID":1})"}, false, 999, "Cannot get file id", ""},
        TRecordReplyCase{"NotJson", {200, {}, "ok"}, false, 999, "Cannot get file id", ""},
        TRecordReplyCase{
            "IdNotInteger", {200, {}, R"({"id":"4x"})"}, false, 999, "'4x' is not a valid integer value", ""},
        TRecordReplyCase{"Refused",
                         {500, {}, R"({"msg":[{"severity":"ERROR","subject":"name","message":"m:file.duplicate"}]})"},
                         false,
                         500,
                         "m:file.duplicate",
                         ""}),
    [](const auto& info) { return info.param.Name; });

TEST(ExportFile, RejectedUploadKeepsItsStatusAndTheRecordStays)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    TAttached file("abc");
    vmrdev::TFaultSettings faults;
    faults.errorFromRequest = 3; // login, record, then the upload
    // The expected message is the text after the comma in this body.
    faults.errorBody = "err,disk full";
    server.setFaults(faults);

    EXPECT_FALSE(session->ExportFile(DevServerFixture::kBoxId, file.Account, 0));
    EXPECT_EQ(session->ErrorCode(), 500);
    EXPECT_EQ(session->ErrorMsg(), "disk full");
    const auto stored = server.records(DevServerFixture::kBoxId);
    ASSERT_EQ(stored.size(), 1u);
    // The record created before the failed upload stays on the server without an upload.
    EXPECT_FALSE(stored[0].hasUpload);
}

} // namespace
