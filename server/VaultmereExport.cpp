/*
 * Sends one KeePass-style entry to the server as JSON, either as an account record or as one of
 * its attached files. Each export first clears the error, checks the connection, and on any
 * refused reply hands it to RecordUploadFailure and returns false. An account takes one request. A
 * file takes two, in a fixed order: a file record whose reply must carry an integer "id", then a
 * multipart upload of the bytes to the path built from that id. If the second step fails, the
 * record from the first stays as created.
 */
#include "server/Vaultmere.h"

#include "model/Errors.h"
#include "model/KeeTypes.h"
#include "server/HttpSession.h"
#include "server/JsonReader.h"
#include "server/JsonWriter.h"
#include "server/Multipart.h"

QByteArray TVmr::AccountToJSON(const TKeePass2VmrEntry& account)
{
    // The password goes under both "password" and "passwordRe" with the same value.
    return JsonObject({
        {QStringLiteral("template"), QStringLiteral("account")},
        {QStringLiteral("name"), account.Title()},
        {QStringLiteral("serverAddress"), account.URL()},
        {QStringLiteral("loginName"), account.UserName()},
        {QStringLiteral("description"), account.Description()},
        {QStringLiteral("tags"), account.Tags()},
        {QStringLiteral("note"), account.Notes()},
        {QStringLiteral("password"), account.Password()},
        {QStringLiteral("passwordRe"), account.Password()},
    });
}

QByteArray TVmr::FileToJSON(const TKeePass2VmrEntry& account, int index) const
{
    QString name = account.Title();
    // Index 0 keeps the bare title. Index n above 0 gets the suffix n+1, so the second file (index
    // 1) of "Bank" is named "Bank - file_2".
    if (index > 0)
        name += QStringLiteral(" - file_") + QString::number(index + 1);
    // Address, login and password go only into "sec-note". Each present field becomes one "Key =
    // value" line ended by CRLF, and empty fields are left out, so an entry with only a password
    // gives "Password = pw\r\n".
    QString secretNote;
    if (!account.URL().isEmpty())
        secretNote += QStringLiteral("Address = ") + account.URL() + QStringLiteral("\r\n");
    if (!account.UserName().isEmpty())
        secretNote += QStringLiteral("Login = ") + account.UserName() + QStringLiteral("\r\n");
    if (!account.Password().isEmpty())
        secretNote += QStringLiteral("Password = ") + account.Password() + QStringLiteral("\r\n");
    return JsonObject({
        {QStringLiteral("template"), QStringLiteral("file")},
        {QStringLiteral("name"), name},
        {QStringLiteral("description"), account.Description()},
        {QStringLiteral("file"), account.GetDataFiles(index).Name()},
        {QStringLiteral("access_key"), FAccessKey},
        {QStringLiteral("note"), account.Notes()},
        {QStringLiteral("tags"), account.Tags()},
        {QStringLiteral("sec-note"), secretNote},
    });
}

bool TVmr::ExportAccount(int boxId, const TKeePass2VmrEntry& account, bool secret)
{
    SetError(0, QString());
    if (!CheckConnected())
        return false;
    // The secret flag only chooses the record path, and the body is the same either way.
    const THttpReply reply = ApiRequest(true, AccountRecordPath(boxId, secret), AccountToJSON(account));
    if (reply.Accepted())
        return true;
    RecordUploadFailure(reply);
    return false;
}

bool TVmr::ExportFile(int boxId, const TKeePass2VmrEntry& account, int index)
{
    SetError(0, QString());
    if (!CheckConnected())
        return false;
    // The index is checked before GetDataFiles is reached, so an out-of-range index ends here with
    // a 999 error.
    if (index < 0 || index >= account.DataFilesCount()) {
        SetError(999, ListIndexMessage(index));
        return false;
    }
    const TDataFileEntry& file = account.GetDataFiles(index);
    if (file.Size() > kMaxFileSize) {
        SetError(999, QStringLiteral("File size exceeded limit (%1)").arg(kMaxFileSize));
        return false;
    }
    // A file of size 0 may have no data pointer and is uploaded with an empty body. Only a
    // non-empty file without data is refused.
    if (file.Size() > 0 && !file.Ptr()) {
        SetError(999, QStringLiteral("The file \"%1\" has no data").arg(file.Name()));
        return false;
    }

    const THttpReply record = ApiRequest(true, FileRecordPath(boxId), FileToJSON(account, index));
    if (!record.Accepted()) {
        RecordUploadFailure(record);
        return false;
    }
    rapidjson::Document document;
    // A reply that is not a JSON object, or one without "id", fails the same way. The id is read
    // as text, so DecimalInteger decides whether it is a usable number.
    const rapidjson::Value* idValue = ParseJsonObject(record.Body, document) ? JsonMember(document, "id") : nullptr;
    if (!idValue) {
        SetError(999, QStringLiteral("Cannot get file id"));
        return false;
    }
    const QString idText = JsonText(*idValue);
    const std::optional<int> recordId = DecimalInteger(idText);
    if (!recordId) {
        SetError(999, QStringLiteral("'%1' is not a valid integer value").arg(idText));
        return false;
    }

    const QByteArray accessKey = FAccessKey.toUtf8();
    // The boundary is made from the access key and the file bytes. The same value must go into
    // both the body and the Content-Type header, or the parts could not be separated.
    const QByteArray boundary = MakeBoundary(accessKey, file.Ptr(), file.Size());
    const THttpReply upload = ApiRequest(true, FileUploadPath(*recordId),
                                         UploadBody(boundary, FAccessKey, file.Name(), file.Ptr(), file.Size()),
                                         "multipart/form-data; boundary=" + boundary);
    if (!upload.Accepted()) {
        RecordUploadFailure(upload);
        return false;
    }
    return true;
}
