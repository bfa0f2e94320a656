/*
 * Turns recorded HTTP requests into the vault API's replies. handle holds the mutex for the whole
 * request, clears FChanged and passes the request to route. route checks the path, then the
 * session cookie, then the method and, for every POST other than login, the access code, and only
 * then calls login, listing, createRecord or upload. A successful login maps a new random token to
 * a copy of the user, and later requests find their user through that cookie. Handlers that alter
 * the vault set FChanged, which handle passes back to its caller.
 */
#include "devserver/VaultApi.h"

#include "devserver/WireCodecs.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <optional>
#include <random>
#include <regex>
#include <vector>
#include <stdexcept>

namespace vmrdev {

namespace {

constexpr const char* kLoginPage = "/static/login.page";

THttpReply redirect(std::string location)
{
    THttpReply reply;
    reply.status = 303;
    reply.headers.emplace_back("Location", std::move(location));
    return reply;
}

// Plain-text error form: the body is "err," followed by the text, e.g. "err,Not found".
THttpReply errText(int status, std::string_view text)
{
    return {status, {}, kTextType, "err," + std::string(text)};
}

// The server's JSON error form: {"msg":[{"severity":"ERROR","subject":...,"message":...}]}.
std::string errorMessageJson(std::string_view subject, std::string_view message)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("msg");
    writer.StartArray();
    writer.StartObject();
    writer.Key("severity");
    writer.String("ERROR");
    writer.Key("subject");
    writer.String(subject.data(), static_cast<rapidjson::SizeType>(subject.size()));
    writer.Key("message");
    writer.String(message.data(), static_cast<rapidjson::SizeType>(message.size()));
    writer.EndObject();
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

THttpReply validationError(int status, std::string_view subject, std::string_view message)
{
    return {status, {}, kJsonType, errorMessageJson(subject, message)};
}

THttpReply idReply(long long id)
{
    return {200, {}, kJsonType, "{\"id\":" + std::to_string(id) + "}"};
}

// Four draws from std::random_device are each written as eight hex digits, since snprintf stops at
// eight characters in the nine-byte buffer, so the token is always 32 characters long.
std::string newSessionToken()
{
    std::random_device random;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08x", random());
        token += hex;
    }
    return token;
}

// Nesting deeper than any record needs; writing a value out is recursive, so
// deeper values are refused rather than stored.
constexpr int kMaxJsonDepth = 64;

// Whether the value nests no deeper than the limit; iterative, so the check
// itself is safe from any depth that the iterative parser accepts.
bool withinDepth(const rapidjson::Value& root, int limit)
{
    // The root counts as depth 1, so {"a":[1]} reaches depth 3: object 1, array 2, number 3. Each
    // value is checked when it is popped, so the walk ends at the first value past the limit.
    std::vector<std::pair<const rapidjson::Value*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (depth > limit) {
            return false;
        }
        if (value->IsArray()) {
            for (const auto& element : value->GetArray()) {
                pending.emplace_back(&element, depth + 1);
            }
        } else if (value->IsObject()) {
            for (const auto& member : value->GetObject()) {
                pending.emplace_back(&member.value, depth + 1);
            }
        }
    }
    return true;
}

// The pairs of a flat JSON object in their order, values as text; nothing
// when the text is not a JSON object or nests too deep.
std::optional<std::vector<std::pair<std::string, std::string>>> jsonFields(std::string_view body)
{
    rapidjson::Document doc;
    // The iterative flag keeps the parser from recursing, so a deeply nested body cannot exhaust
    // the stack here; withinDepth then refuses what would be too deep to write out.
    doc.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    if (doc.HasParseError() || !doc.IsObject() || !withinDepth(doc, kMaxJsonDepth)) {
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> fields;
    // Members keep the body's order, and a repeated key stays as a separate pair.
    for (const auto& member : doc.GetObject()) {
        fields.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()),
                            jsonValueText(member.value));
    }
    return fields;
}

// Nothing when the access code fits the user, else the reply that refuses it.
// A request that carries the header twice is refused too: the server cannot
// tell which of the two codes was meant.
std::optional<THttpReply> checkAccessCode(const std::vector<std::string>& codes, const TVaultUser& user)
{
    // No header, or a single empty one, counts as missing.
    if (codes.empty() || (codes.size() == 1 && codes.front().empty())) {
        return validationError(403, "accessCode", "m:AccessCodeValidator.missing");
    }
    // Two headers fail here as invalid even when both match the key.
    if (codes.size() != 1 || codes.front() != user.accessKey) {
        return validationError(403, "accessCode", "m:AccessCodeValidator.invalid.password");
    }
    return std::nullopt;
}

} // namespace

TVaultApi::TVaultApi(TVault vault) : FVault(std::move(vault))
{
}

std::string TVaultApi::vaultJson() const
{
    std::lock_guard lock(FMutex);
    return FVault.toJson();
}

std::vector<TStoredRecord> TVaultApi::records() const
{
    std::lock_guard lock(FMutex);
    return FVault.records();
}

// Reads FSessions without taking the lock, because both callers already hold FMutex. The returned
// pointer stays valid while they hold it, since FSessions is changed only by inserts in login and
// std::map insertion leaves existing elements in place.
const TVaultUser* TVaultApi::sessionUser(const TRecordedRequest& request) const
{
    auto token = request.cookie(kSessionCookie);
    if (!token) {
        return nullptr;
    }
    auto it = FSessions.find(*token);
    return it == FSessions.end() ? nullptr : &it->second;
}

bool TVaultApi::hasSession(const TRecordedRequest& request) const
{
    std::lock_guard lock(FMutex);
    return sessionUser(request) != nullptr;
}

THttpReply TVaultApi::handle(const TRecordedRequest& request, bool* changed)
{
    std::lock_guard lock(FMutex);
    // Cleared for each request, so a flag set by an earlier request never reaches this caller.
    FChanged = false;
    THttpReply reply = route(request);
    if (changed != nullptr) {
        *changed = FChanged;
    }
    return reply;
}

THttpReply TVaultApi::route(const TRecordedRequest& request)
{
    // The static regexes are built only once. [^/]+ limits a box id to a single path segment,
    // which is decoded only after the match.
    static const std::regex boxChildren(R"(/safe/boxes/([^/]+)/boxes)");
    static const std::regex boxRecord(R"(/safe/boxes/([^/]+)/records/(account|account-sec|file))");
    static const std::regex recordUpload(R"(/safe/records/(-?[0-9]+)/upload/file)");

    const std::string& path = request.path;
    std::smatch match;

    if (path == "/api/login") {
        return request.method == "POST" ? login(request) : errText(405, "Method not allowed");
    }
    // Unknown paths get 404 before the session check, so any caller can tell them apart. Known
    // paths without a session are redirected to the login page.
    const bool known = path == "/safe/boxes" || std::regex_match(path, boxChildren) ||
                       std::regex_match(path, boxRecord) || std::regex_match(path, recordUpload);
    if (!known) {
        return errText(404, "Not found");
    }
    const TVaultUser* user = sessionUser(request);
    if (user == nullptr) {
        return redirect(kLoginPage);
    }

    if (path == "/safe/boxes") {
        return request.method == "GET" ? listing("") : errText(405, "Method not allowed");
    }
    if (std::regex_match(path, match, boxChildren)) {
        // Because the id is form-decoded after matching, "%2F" in the segment gives a box id that
        // contains a slash.
        return request.method == "GET" ? listing(formDecode(match[1].str())) : errText(405, "Method not allowed");
    }
    // Only POST is left for the record and upload paths, and each one needs a VMR-Access-Code
    // header matching the session user's access key before anything is stored.
    if (request.method != "POST") {
        return errText(405, "Method not allowed");
    }
    if (auto refused = checkAccessCode(request.headerValues("VMR-Access-Code"), *user)) {
        return *refused;
    }
    if (std::regex_match(path, match, boxRecord)) {
        return createRecord(request, formDecode(match[1].str()), match[2].str());
    }
    // Only recordUpload can match at this point, because known ruled out every other path. Its
    // regex allows only an optional minus and digits, so stoll can fail only with out_of_range
    // (for example twenty digits), and that is answered as a missing record.
    std::regex_match(path, match, recordUpload);
    try {
        return upload(request, *user, std::stoll(match[1].str()));
    } catch (const std::out_of_range&) {
        return errText(404, "m:record.notfound");
    }
}

THttpReply TVaultApi::login(const TRecordedRequest& request)
{
    const auto fields = parseForm(request.body);
    // A missing login field, an unknown user, or a password that differs from the user's or is
    // missing all get this same redirect.
    const auto failed = redirect(std::string(kLoginPage) + "?login=failed");
    auto login = firstValue(fields, "login");
    if (!login) {
        return failed;
    }
    std::string domain;
    std::string name = *login;
    if (auto slash = login->find('\\'); slash != std::string::npos) {
        domain = login->substr(0, slash);
        name = login->substr(slash + 1);
    } else {
        domain = firstValue(fields, "domain").value_or("");
    }
    auto user = FVault.findUser(domain, name);
    if (!user || firstValue(fields, "password") != user->password) {
        return failed;
    }
    const std::string token = newSessionToken();
    // Every login adds a new token, and earlier sessions of the same user stay valid.
    FSessions[token] = *user;
    auto reply = redirect("/static/vault.page");
    reply.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly");
    return reply;
}

THttpReply TVaultApi::listing(std::string_view parentId)
{
    auto json = FVault.listingJson(parentId);
    if (!json) {
        return errText(404, "m:safebox.notfound");
    }
    return {200, {}, kJsonType, *json};
}

// Checks run in a fixed order and the first failure answers: box exists (404), body is a JSON
// object (400), non-empty name, each value's length, matching passwords for accounts, then
// duplicate name. Validation failures use status 500 and name the field at fault.
THttpReply TVaultApi::createRecord(const TRecordedRequest& request, const std::string& boxId, const std::string& kind)
{
    if (!FVault.hasBox(boxId)) {
        return errText(404, "m:safebox.notfound");
    }
    auto fields = jsonFields(request.body);
    if (!fields) {
        return errText(400, "m:request.malformed");
    }
    const bool isFile = kind == "file";
    const std::string name = firstValue(*fields, "name").value_or("");
    if (name.empty()) {
        return validationError(500, "name", isFile ? "m:field.is.required" : "m:account.name");
    }
    for (const auto& [key, value] : *fields) {
        // Length is counted in code points. With a limit of 1024, a value of 1024 "é" (2048 bytes)
        // passes and 1025 fails.
        if (utf8Length(value) > FVault.maxValueLength()) {
            return validationError(500, key, "m:cfg.err.stringtoolong");
        }
    }
    // When both fields are missing they compare as "" with "" and pass.
    if (!isFile && firstValue(*fields, "password").value_or("") != firstValue(*fields, "passwordRe").value_or("")) {
        return validationError(500, "passwordRe", "m:account.passwordRe");
    }
    if (FVault.hasRecordNamed(boxId, kind, name)) {
        return validationError(500, "name", isFile ? "m:file.duplicate" : "m:account.duplicate");
    }
    FChanged = true;
    // addRecord cannot return nothing here, because hasBox succeeded at the start and the lock
    // stops any change in between.
    return idReply(*FVault.addRecord(boxId, kind, *fields));
}

THttpReply TVaultApi::upload(const TRecordedRequest& request, const TVaultUser& user, long long recordId)
{
    if (!FVault.hasRecord(recordId)) {
        return errText(404, "m:record.notfound");
    }
    auto contentType = request.header("Content-Type").value_or("");
    if (!containsNoCase(contentType, "multipart/form-data") || request.parts.empty()) {
        return errText(400, "m:upload.malformed");
    }
    const TRecordedPart* code = nullptr;
    const TRecordedPart* file = nullptr;
    // Only the first part with each name counts; later parts with the same name are ignored.
    for (const auto& part : request.parts) {
        if (part.name == "KTX-Access-Code" && code == nullptr) {
            code = &part;
        } else if (part.name == "file" && file == nullptr) {
            file = &part;
        }
    }
    // The access code part is optional, because route has already checked the header. When the
    // part is present it must match as well, and it is decoded first if its part says
    // quoted-printable.
    if (code != nullptr) {
        std::string value = code->data;
        if (equalsNoCase(code->header("Content-Transfer-Encoding").value_or(""), "quoted-printable")) {
            value = quotedPrintableDecode(value);
        }
        if (auto refused = checkAccessCode({value}, user)) {
            return *refused;
        }
    }
    // A part named "file" that carries no filename counts as missing.
    if (file == nullptr || !file->hasFilename) {
        return errText(400, "m:file.missing");
    }
    // The result can be ignored because hasRecord succeeded at the start under the same lock.
    FVault.attachUpload(recordId, file->filename, file->data);
    FChanged = true;
    return idReply(recordId);
}

} // namespace vmrdev
