#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vmrdev {

struct TVaultUser
{
    std::string domain;
    std::string user;
    std::string password;
    std::string accessKey;
};

// A record as the vault holds it: the pairs of the JSON body it was created
// from, in their order, and the uploaded file if one came.
struct TStoredRecord
{
    std::string boxId;
    long long id = 0;
    std::string kind; // "account", "account-sec" or "file"
    std::vector<std::pair<std::string, std::string>> fields;
    bool hasUpload = false;
    std::string uploadName; // the file name of the upload's file part, as written
    std::string uploadBytes;

    std::optional<std::string> field(std::string_view key) const;
};

// The server's data: users and the safebox tree with its records, kept as one
// JSON document so that a vault file, the saved state and a listing share one
// shape. A safebox element is an object; "boxes" (its children) and "records"
// are the server's own members and never listed, every other member is sent
// as it stands, so a vault file can describe odd listings on purpose (an id
// that is text, a null owner, an element that is not an object, a container
// that repeats an ancestor's id). Not thread-safe: the server locks around it.
class TVault
{
public:
    TVault();
    TVault(TVault&&) noexcept;
    TVault& operator=(TVault&&) noexcept;
    TVault(const TVault&) = delete;
    TVault& operator=(const TVault&) = delete;
    ~TVault();

    // Throws std::runtime_error with a readable message for text that is not a vault.
    static TVault fromJson(std::string_view text);
    std::string toJson() const;

    std::vector<TVaultUser> users() const;
    // Domain and user name compared without regard to case.
    std::optional<TVaultUser> findUser(std::string_view domain, std::string_view user) const;

    // The reply to a listing: the top level when parentId is empty, else the
    // children of the first box (depth-first) whose id reads as parentId.
    // Empty when no box has that id.
    std::optional<std::string> listingJson(std::string_view parentId) const;

    bool hasBox(std::string_view boxId) const;
    // True when a record of the same family (accounts, or files) in the box has this name.
    bool hasRecordNamed(std::string_view boxId, std::string_view kind, std::string_view name) const;
    // Returns the new record's id, or nothing when no box has the id.
    std::optional<long long> addRecord(std::string_view boxId, std::string_view kind,
                                       const std::vector<std::pair<std::string, std::string>>& fields);
    bool hasRecord(long long recordId) const;
    // Stores (or replaces) the file of a record; false when there is no such record.
    bool attachUpload(long long recordId, std::string_view filename, std::string_view bytes);

    std::vector<TStoredRecord> records() const;
    std::size_t maxValueLength() const { return FMaxValueLength; }

private:
    rapidjson::Value* findBox(std::string_view boxId);
    const rapidjson::Value* findBox(std::string_view boxId) const;
    rapidjson::Value* findRecord(long long recordId);
    // Fills FRecordNames from the document as loaded.
    void indexRecordNames();
    static std::string recordNameKey(std::string_view boxId, std::string_view kind, std::string_view name);

    rapidjson::Document FDoc;
    // One key per (box, family, name) of the records in the first box with each
    // id, the box that a lookup by id finds: a name check is then one look-up,
    // not a walk over every record of the box, which made each create slower
    // than the one before.
    std::unordered_set<std::string> FRecordNames;
    long long FNextRecordId = 1;
    std::size_t FMaxValueLength = 1024;
};

// The text of a JSON value: a string's content, a number's decimal text, and
// "true", "false" or "null" for the literals.
std::string jsonValueText(const rapidjson::Value& value);

} // namespace vmrdev
