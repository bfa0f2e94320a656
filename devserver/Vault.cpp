/*
 * Keeps the vault as one rapidjson document with "users" and "safeboxes" arrays, where boxes nest
 * through "boxes" arrays and hold their entries in "records" arrays. fromJson checks a loaded
 * document, sets the next record id above the highest found and builds FRecordNames, a set of box,
 * kind and name keys that addRecord keeps current. Lookups by box id or record id walk the tree
 * depth-first with walkBoxes. Reads return copies as TVaultUser and TStoredRecord values whose
 * fields are turned into text by jsonValueText, and toJson writes the whole document back as
 * indented JSON.
 */
#include "devserver/Vault.h"

#include "devserver/RecordedRequest.h"
#include "devserver/WireCodecs.h"

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace vmrdev {

namespace {

using rapidjson::Value;

// Empty for a non-object or a missing key; other values are rendered by jsonValueText, so a
// numeric id 5 reads as "5".
std::string memberText(const Value& object, const char* key)
{
    if (!object.IsObject()) {
        return {};
    }
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? std::string{} : jsonValueText(it->value);
}

// Visits every box object depth-first (an element before its children); stops
// when visit returns true. Iterative so that a deep tree cannot exhaust the stack.
template <typename ValueT> ValueT* walkBoxes(ValueT& root, const std::function<bool(ValueT&)>& visit)
{
    // Each entry is an array and the index of its next element, so a level resumes where it
    // stopped after its children are done.
    std::vector<std::pair<ValueT*, rapidjson::SizeType>> stack;
    auto top = root.FindMember("safeboxes");
    if (top == root.MemberEnd() || !top->value.IsArray()) {
        return nullptr;
    }
    stack.emplace_back(&top->value, 0);
    while (!stack.empty()) {
        auto& [array, next] = stack.back();
        if (next >= array->Size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced before a child level is pushed, since pushing can move the stack's
        // elements that the binding refers to.
        ValueT& element = (*array)[next++];
        // Elements that are not objects are skipped, and nothing inside them is searched.
        if (!element.IsObject()) {
            continue;
        }
        // A box is visited before its children, so among boxes with the same id the one first in
        // depth-first order is found.
        if (visit(element)) {
            return &element;
        }
        auto children = element.FindMember("boxes");
        if (children != element.MemberEnd() && children->value.IsArray()) {
            stack.emplace_back(&children->value, 0);
        }
    }
    return nullptr;
}

// The box's "records" member when it is an array, else null.
template <typename ValueT> ValueT* recordsOf(ValueT& box)
{
    auto records = box.FindMember("records");
    return records != box.MemberEnd() && records->value.IsArray() ? &records->value : nullptr;
}

// The record's "id" when it is a whole number that fits, else nothing.
std::optional<long long> recordIdOf(const Value& record)
{
    // Ids that are strings, fractions or too large for a 64-bit integer are treated as absent.
    if (record.IsObject() && record.HasMember("id") && record["id"].IsInt64()) {
        return record["id"].GetInt64();
    }
    return std::nullopt;
}

bool isFileKind(std::string_view kind)
{
    // Only the exact text "file" counts; every other kind shares the 'a' letter in name keys.
    return kind == "file";
}

} // namespace

std::string jsonValueText(const Value& value)
{
    // Strings come back without quotes, so the string "null" and a JSON null give the same text;
    // numbers, arrays and objects come back as compact JSON, such as [1,2].
    if (value.IsString()) {
        return std::string(value.GetString(), value.GetStringLength());
    }
    if (value.IsNull()) {
        return "null";
    }
    if (value.IsBool()) {
        return value.GetBool() ? "true" : "false";
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::optional<std::string> TStoredRecord::field(std::string_view key) const
{
    return firstValue(fields, key);
}

TVault::TVault()
{
    // Both arrays exist from the start, so methods that index "users" or "safeboxes" need no
    // check.
    FDoc.SetObject();
    FDoc.AddMember("users", Value(rapidjson::kArrayType), FDoc.GetAllocator());
    FDoc.AddMember("safeboxes", Value(rapidjson::kArrayType), FDoc.GetAllocator());
}

TVault::TVault(TVault&&) noexcept = default;
TVault& TVault::operator=(TVault&&) noexcept = default;
TVault::~TVault() = default;

TVault TVault::fromJson(std::string_view text)
{
    TVault vault;
    // Parses iteratively, so deeply nested input does not exhaust the stack.
    vault.FDoc.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (vault.FDoc.HasParseError()) {
        throw std::runtime_error(std::string("vault is not JSON: ") +
                                 rapidjson::GetParseError_En(vault.FDoc.GetParseError()) + " at offset " +
                                 std::to_string(vault.FDoc.GetErrorOffset()));
    }
    if (!vault.FDoc.IsObject()) {
        throw std::runtime_error("vault is not a JSON object");
    }
    auto& alloc = vault.FDoc.GetAllocator();
    // A missing array is added, a member of another type is rejected; afterwards both members are
    // always arrays, as users() and listingJson expect.
    for (const char* key : {"users", "safeboxes"}) {
        auto it = vault.FDoc.FindMember(key);
        if (it == vault.FDoc.MemberEnd()) {
            vault.FDoc.AddMember(Value(key, alloc), Value(rapidjson::kArrayType), alloc);
        } else if (!it->value.IsArray()) {
            throw std::runtime_error(std::string("vault member \"") + key + "\" is not an array");
        }
    }
    // A user must be an object with a text "user"; other members may be missing and read as empty
    // text.
    for (const auto& user : vault.FDoc["users"].GetArray()) {
        if (!user.IsObject() || !user.HasMember("user") || !user["user"].IsString()) {
            throw std::runtime_error("every vault user needs a \"user\" text");
        }
    }
    // maxLength is taken only when it is an unsigned integer; otherwise the length limit is left
    // as it was.
    if (auto it = vault.FDoc.FindMember("maxLength"); it != vault.FDoc.MemberEnd() && it->value.IsUint()) {
        vault.FMaxValueLength = it->value.GetUint();
    }
    // Starting at 0 means a vault without numbered records gives its first new record id 1, and
    // negative ids never lower it; records with ids 3 and 7 make the next id 8.
    long long highest = 0;
    walkBoxes<const Value>(vault.FDoc, [&](const Value& box) {
        if (const Value* records = recordsOf(box)) {
            for (const auto& record : records->GetArray()) {
                if (auto id = recordIdOf(record)) {
                    highest = std::max(highest, *id);
                }
            }
        }
        return false;
    });
    vault.FNextRecordId = highest + 1;
    vault.indexRecordNames();
    return vault;
}

std::string TVault::toJson() const
{
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    FDoc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

std::vector<TVaultUser> TVault::users() const
{
    std::vector<TVaultUser> list;
    // Missing members of a user read as empty text.
    for (const auto& u : FDoc["users"].GetArray()) {
        list.push_back(
            {memberText(u, "domain"), memberText(u, "user"), memberText(u, "password"), memberText(u, "accessKey")});
    }
    return list;
}

std::optional<TVaultUser> TVault::findUser(std::string_view domain, std::string_view user) const
{
    // Builds the whole user list on each call and returns the first entry whose domain and user
    // both match without regard to case.
    for (auto& u : users()) {
        if (equalsNoCase(u.domain, domain) && equalsNoCase(u.user, user)) {
            return u;
        }
    }
    return std::nullopt;
}

const Value* TVault::findBox(std::string_view boxId) const
{
    return walkBoxes<const Value>(FDoc, [&](const Value& box) { return memberText(box, "id") == boxId; });
}

Value* TVault::findBox(std::string_view boxId)
{
    return walkBoxes<Value>(FDoc, [&](Value& box) { return memberText(box, "id") == boxId; });
}

std::optional<std::string> TVault::listingJson(std::string_view parentId) const
{
    const Value* children = nullptr;
    // An empty parent id lists the top-level boxes.
    if (parentId.empty()) {
        children = &FDoc["safeboxes"];
    } else {
        const Value* box = findBox(parentId);
        if (box == nullptr) {
            return std::nullopt;
        }
        auto it = box->FindMember("boxes");
        // A known box without a "boxes" member gives an empty listing, while an unknown box gives
        // nothing.
        children = it == box->MemberEnd() ? nullptr : &it->value;
    }

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("safeboxes");
    writer.StartArray();
    if (children != nullptr && children->IsArray()) {
        for (const auto& element : children->GetArray()) {
            // An element that is not an object is written as it is.
            if (!element.IsObject()) {
                element.Accept(writer);
                continue;
            }
            writer.StartObject();
            for (const auto& member : element.GetObject()) {
                std::string_view key(member.name.GetString(), member.name.GetStringLength());
                // Child boxes and records are left out, so a listing shows one level without
                // record contents.
                if (key == "boxes" || key == "records") {
                    continue;
                }
                writer.Key(member.name.GetString(), member.name.GetStringLength());
                member.value.Accept(writer);
            }
            writer.EndObject();
        }
    }
    writer.EndArray();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

bool TVault::hasBox(std::string_view boxId) const
{
    return findBox(boxId) != nullptr;
}

std::string TVault::recordNameKey(std::string_view boxId, std::string_view kind, std::string_view name)
{
    std::string key;
    key.reserve(boxId.size() + name.size() + 3);
    // NUL bytes separate the parts, so a box id cannot run into the kind or the name; box "b1",
    // kind "note" and name "x" give "b1", NUL, 'a', NUL, "x". The extra 3 reserved bytes are the
    // two NULs and the kind letter.
    key.append(boxId).push_back('\0');
    key.push_back(isFileKind(kind) ? 'f' : 'a');
    key.push_back('\0');
    key.append(name);
    return key;
}

void TVault::indexRecordNames()
{
    FRecordNames.clear();
    std::unordered_set<std::string> seenBoxes;
    walkBoxes<const Value>(FDoc, [&](const Value& box) {
        std::string boxId = memberText(box, "id");
        // Names are indexed only under the first box with an id, the one findBox returns.
        if (!seenBoxes.insert(boxId).second) {
            return false; // a later box with a repeated id is never found by its id
        }
        if (const Value* records = recordsOf(box)) {
            for (const auto& record : records->GetArray()) {
                if (!record.IsObject()) {
                    continue;
                }
                // A record without "fields" is not indexed; one whose fields have no "name" is
                // indexed under an empty name.
                if (auto fields = record.FindMember("fields"); fields != record.MemberEnd()) {
                    FRecordNames.insert(
                        recordNameKey(boxId, memberText(record, "kind"), memberText(fields->value, "name")));
                }
            }
        }
        return false;
    });
}

bool TVault::hasRecordNamed(std::string_view boxId, std::string_view kind, std::string_view name) const
{
    // Names are compared exactly, case included.
    return FRecordNames.count(recordNameKey(boxId, kind, name)) != 0;
}

std::optional<long long> TVault::addRecord(std::string_view boxId, std::string_view kind,
                                           const std::vector<std::pair<std::string, std::string>>& fields)
{
    Value* box = findBox(boxId);
    if (box == nullptr) {
        return std::nullopt;
    }
    auto& alloc = FDoc.GetAllocator();
    if (recordsOf(*box) == nullptr) {
        // A "records" member that is missing or not an array is replaced by an empty array, and
        // the value it held is dropped.
        box->RemoveMember("records");
        box->AddMember("records", Value(rapidjson::kArrayType), alloc);
    }
    Value record(rapidjson::kObjectType);
    // An id is drawn only once a box is found, and the counter only grows, so ids are not reused
    // within this vault.
    const long long id = FNextRecordId++;
    record.AddMember("id", Value(static_cast<int64_t>(id)), alloc);
    record.AddMember("kind", Value(kind.data(), static_cast<rapidjson::SizeType>(kind.size()), alloc), alloc);
    Value body(rapidjson::kObjectType);
    for (const auto& [key, value] : fields) {
        // AddMember does not check for repeated keys, so a repeated field is stored twice and
        // firstValue later reads the first.
        body.AddMember(Value(key.data(), static_cast<rapidjson::SizeType>(key.size()), alloc),
                       Value(value.data(), static_cast<rapidjson::SizeType>(value.size()), alloc), alloc);
    }
    record.AddMember("fields", body, alloc);
    (*box)["records"].PushBack(record, alloc);
    // The key uses the first "name" pair; a record without one is indexed under an empty name.
    FRecordNames.insert(recordNameKey(boxId, kind, firstValue(fields, "name").value_or("")));
    return id;
}

Value* TVault::findRecord(long long recordId)
{
    Value* found = nullptr;
    walkBoxes<Value>(FDoc, [&](Value& box) {
        Value* records = recordsOf(box);
        if (records == nullptr) {
            return false;
        }
        for (auto& record : records->GetArray()) {
            // A record without a usable id gives an empty optional, which never equals recordId.
            if (recordIdOf(record) == recordId) {
                found = &record;
                return true;
            }
        }
        return false;
    });
    return found;
}

bool TVault::hasRecord(long long recordId) const
{
    // findRecord only reads the document, so calling it through const_cast leaves the vault
    // unchanged.
    return const_cast<TVault*>(this)->findRecord(recordId) != nullptr;
}

bool TVault::attachUpload(long long recordId, std::string_view filename, std::string_view bytes)
{
    Value* record = findRecord(recordId);
    if (record == nullptr) {
        return false;
    }
    auto& alloc = FDoc.GetAllocator();
    // A new upload replaces any earlier one on the record.
    record->RemoveMember("upload");
    Value upload(rapidjson::kObjectType);
    upload.AddMember("filename", Value(filename.data(), static_cast<rapidjson::SizeType>(filename.size()), alloc),
                     alloc);
    // The bytes are kept as base64, so binary data fits in a JSON string.
    const std::string encoded = base64Encode(bytes);
    upload.AddMember("base64", Value(encoded.data(), static_cast<rapidjson::SizeType>(encoded.size()), alloc), alloc);
    record->AddMember("upload", upload, alloc);
    return true;
}

std::vector<TStoredRecord> TVault::records() const
{
    std::vector<TStoredRecord> list;
    walkBoxes<const Value>(FDoc, [&](const Value& box) {
        const Value* records = recordsOf(box);
        if (records == nullptr) {
            return false;
        }
        for (const auto& record : records->GetArray()) {
            if (!record.IsObject()) {
                continue;
            }
            TStoredRecord stored;
            stored.boxId = memberText(box, "id");
            // A record without a usable id is reported with id 0.
            stored.id = recordIdOf(record).value_or(0);
            stored.kind = memberText(record, "kind");
            if (auto fields = record.FindMember("fields"); fields != record.MemberEnd() && fields->value.IsObject()) {
                for (const auto& member : fields->value.GetObject()) {
                    stored.fields.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()),
                                               jsonValueText(member.value));
                }
            }
            if (auto upload = record.FindMember("upload"); upload != record.MemberEnd() && upload->value.IsObject()) {
                stored.hasUpload = true;
                stored.uploadName = memberText(upload->value, "filename");
                // An upload whose base64 does not decode is reported with empty bytes, though
                // hasUpload stays true.
                stored.uploadBytes = base64Decode(memberText(upload->value, "base64")).value_or("");
            }
            list.push_back(std::move(stored));
        }
        return false;
    });
    return list;
}

} // namespace vmrdev
