/*
 * Checks how a session lists safeboxes from a development server. After Connect, GetSafeboxList
 * requests /safe/boxes, then /safe/boxes/<id>/boxes for each container it opens, depth first, and
 * fills a TSafeboxList whose entries carry a label and an id. Entries turns a list into (label,
 * id) pairs so that whole lists compare at once, and the fixture's recorded requests show which
 * levels were fetched. Refused elements, failed levels and the bounds on depth and total size each
 * end in a failed listing with an error code and message, and the entries found before the failure
 * stay in the list.
 */
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Separator put between a safebox name and its owner name in labels, with a space on each side, as
// in "Shared" + kDot + owner.
const QString kDot = QString::fromUtf8(" \xe2\x97\x8f ");

// Copies each entry's Text and Id in list order, so a whole listing compares with one EXPECT_EQ
// and a mismatch prints both lists.
std::vector<std::pair<QString, int>> Entries(const TSafeboxList& list)
{
    std::vector<std::pair<QString, int>> entries;
    for (const TSafeboxEntry& entry : list)
        entries.emplace_back(entry.Text, entry.Id);
    return entries;
}

// The default vault has two safeboxes at the top and containers below them. Labels join container
// names with "/", and container 12 is opened only after container 10's reply, so its safebox comes
// last.
TEST(SafeboxList, DepthFirstWithLabelsAndAnEmptyAccessCode)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    // Starts with a stale entry to show that the listing replaces the list instead of appending to
    // it.
    TSafeboxList list{{"stale", 99}};
    EXPECT_TRUE(session->GetSafeboxList(list));

    const std::vector<std::pair<QString, int>> expected{
        {"Personal", 1}, {"Shared" + kDot + "Jane Doe", 2}, {"Team/Web", 11}, {"Team/Ops/Servers", 13}};
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(session->ErrorCode(), 0);

    // The first request is the login made by Connect and the three listing requests follow it,
    // hence four requests and the loop from index 1.
    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].path, "/safe/boxes");
    EXPECT_EQ(sent[2].path, "/safe/boxes/10/boxes");
    EXPECT_EQ(sent[3].path, "/safe/boxes/12/boxes");
    for (size_t i = 1; i < sent.size(); ++i) {
        EXPECT_EQ(sent[i].method, "GET");
        EXPECT_EQ(sent[i].headerValues("VMR-Access-Code"), std::vector<std::string>{""});
        EXPECT_EQ(sent[i].headerValues("Accept"), std::vector<std::string>{"*/*"});
        EXPECT_TRUE(sent[i].cookie(vmrdev::TVaultApi::kSessionCookie).has_value());
    }
}

// Types match without regard to case ("regular", "SafeBox", "SAFEBOX"), and an element with boxes
// and an empty type is opened as a container. A text id such as "3" is read as a number, and a
// null owner shows as "null". A nested safebox with its own owner is labelled by name and owner
// without the container path. A non-object element is dropped without error, and two safeboxes
// with the same name both stay, told apart by id.
TEST(SafeboxList, OwnersTypesIdsAndDuplicates)
{
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(R"([
        {"id":5,"name":"Grp","ownerName":"Ann","type":"","boxes":[
            {"id":6,"name":"Inner","ownerName":"","type":"regular"},
            {"id":7,"name":"Mine","ownerName":"Bob","type":"SafeBox"}]},
        {"id":"3","name":"Odd","ownerName":null,"type":"REGULAR"},
        {"id":8,"name":"Twin","ownerName":"","type":"SAFEBOX"},
        "not an object",
        {"id":9,"name":"Twin","ownerName":"","type":"SAFEBOX"}])"));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    EXPECT_TRUE(session->GetSafeboxList(list));
    const std::vector<std::pair<QString, int>> expected{{"Grp" + kDot + "Ann/Inner", 6},
                                                        {"Mine" + kDot + "Bob", 7},
                                                        {"Odd" + kDot + "null", 3},
                                                        {"Twin", 8},
                                                        {"Twin", 9}};
    EXPECT_EQ(Entries(list), expected);
}

// One malformed tree served as the safebox list, the entries that still come out, and the text the
// error message must contain.
struct TGuardCase
{
    const char* Name;
    std::string Safeboxes;
    std::vector<std::pair<QString, int>> Expected;
    std::vector<std::string> Paths; // every listing request, in order
    QString MessagePart;
};

class ListingGuards : public ::testing::TestWithParam<TGuardCase>
{
};

// Keeping only GET requests drops the login, so the collected paths are exactly the listing levels
// fetched; a refused container is never requested.
TEST_P(ListingGuards, RefusedLevelsAre999AndTheWalkGoesOn)
{
    const TGuardCase& c = GetParam();
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(c.Safeboxes));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    EXPECT_FALSE(session->GetSafeboxList(list));

    EXPECT_EQ(Entries(list), c.Expected);
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains(c.MessagePart)) << session->ErrorMsg().toStdString();
    std::vector<std::string> paths;
    for (const auto& request : server.requests())
        if (request.method == "GET")
            paths.push_back(request.path);
    EXPECT_EQ(paths, c.Paths);
}

// Zero and negative ids are refused, but the walk goes on to "After". A container that lists
// itself is opened once and its repeat is refused. An element without "type" ends its level, so
// "Skipped" never appears. The message quotes the refused element's name where the case checks for
// one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingGuards,
    ::testing::Values(TGuardCase{"ContainerWithoutUsableId",
                                 R"([{"id":0,"name":"Zero","ownerName":"","type":"GROUP","boxes":[]},
                       {"id":1,"name":"After","ownerName":"","type":"SAFEBOX"}])",
                                 {{"After", 1}},
                                 {"/safe/boxes"},
                                 "\"Zero\""},
                      TGuardCase{"SafeboxWithoutUsableId",
                                 R"([{"id":-1,"name":"Minus","ownerName":"","type":"SAFEBOX"},
                       {"id":1,"name":"After","ownerName":"","type":"SAFEBOX"}])",
                                 {{"After", 1}},
                                 {"/safe/boxes"},
                                 "\"Minus\""},
                      TGuardCase{"ContainerInsideItself",
                                 R"([{"id":3,"name":"Loop","ownerName":"","type":"GROUP","boxes":[
                        {"id":4,"name":"Box","ownerName":"","type":"SAFEBOX"},
                        {"id":3,"name":"Again","ownerName":"","type":"GROUP"}]},
                       {"id":1,"name":"After","ownerName":"","type":"SAFEBOX"}])",
                                 {{"Loop/Box", 4}, {"After", 1}},
                                 {"/safe/boxes", "/safe/boxes/3/boxes"},
                                 "itself"},
                      TGuardCase{"ElementWithoutType",
                                 R"([{"id":1,"name":"First","ownerName":"","type":"SAFEBOX"},
                       {"id":2,"name":"NoType","ownerName":""},
                       {"id":3,"name":"Skipped","ownerName":"","type":"SAFEBOX"}])",
                                 {{"First", 1}},
                                 {"/safe/boxes"},
                                 "\"type\""}),
    [](const auto& info) { return info.param.Name; });

// Containers nested far deeper than the walk goes: the walk stops at its
// limit, keeps what it found above, and never runs out of stack.
TEST(SafeboxList, RunawayDepthIsCut)
{
    // Builds the nesting from the inside out: level n holds level n+1 (leaf 1000 under level 200),
    // followed by safebox 2000+n, so each safebox comes after its deeper sibling container.
    std::string tree = R"({"id":1000,"name":"Leaf","ownerName":"","type":"SAFEBOX"})";
    for (int level = 200; level >= 1; --level)
        tree = R"({"id":)" + std::to_string(level) + R"(,"name":"L","ownerName":"","type":"GROUP","boxes":[)" + tree +
               R"(,{"id":)" + std::to_string(2000 + level) + R"(,"name":"S","ownerName":"","type":"SAFEBOX"}]})";
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes("[" + tree + "]"));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    // The return value is left unchecked; the error code, the message and the list tell the
    // outcome.
    session->GetSafeboxList(list);

    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains("deeper")) << session->ErrorMsg().toStdString();
    // With a limit of N, containers 1 to N are opened and container N+1 is refused as too deep.
    // Safeboxes 2000+N down to 2001 are listed while the walk climbs back, which makes N entries
    // in all.
    ASSERT_EQ(list.size(), size_t(TVmr::kMaxContainerDepth));
    EXPECT_EQ(list.front().Id, 2000 + TVmr::kMaxContainerDepth);
    EXPECT_EQ(list.back().Id, 2001);
    // One login, one top-level listing, and one request for each of the N opened containers.
    EXPECT_EQ(server.requests().size(), size_t(1 + 1 + TVmr::kMaxContainerDepth));
}

TEST(SafeboxList, FailedLevelsKeepWhatWasFound)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    vmrdev::TFaultSettings faults;
    // Container 12's level answers 403, so its safebox is missing while the entries found before
    // it remain. The code is the HTTP status and the message is the status line.
    faults.cannedReplies["GET /safe/boxes/12/boxes"] = {403, {}, "err,no"};
    server.setFaults(faults);
    TSafeboxList list;
    EXPECT_FALSE(session->GetSafeboxList(list));
    const std::vector<std::pair<QString, int>> expected{
        {"Personal", 1}, {"Shared" + kDot + "Jane Doe", 2}, {"Team/Web", 11}};
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(session->ErrorCode(), 403);
    EXPECT_EQ(session->ErrorMsg(), "HTTP/1.1 403 Forbidden");

    // faults still holds the 403 reply, and now the top level is redirected as well. The second
    // call empties the list left by the first call and reports 303.
    faults.cannedReplies["GET /safe/boxes"] = {303, {{"Location", "/static/login.page"}}, ""};
    server.setFaults(faults);
    session->GetSafeboxList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(session->ErrorCode(), 303);
}

struct TIdCase
{
    const char* Name;
    std::string Id;
};

class IdsThatAreNoWholeNumber : public ::testing::TestWithParam<TIdCase>
{
};

// Such an id names no safebox: the level fails there, and nothing after the
// entry is listed, so no caller can take a made-up id for a target.
TEST_P(IdsThatAreNoWholeNumber, FailTheirLevel)
{
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    // The parameter is pasted raw into the JSON, so null, arrays and quoted texts go in as
    // written. "First" comes before the bad entry and "Later" after it.
    faults.cannedReplies["GET /safe/boxes"] = {
        200, {}, R"({"safeboxes":[{"id":1,"name":"First","ownerName":"","type":"SAFEBOX"},{"id":)" + GetParam().Id +
                     R"(,"name":"Bad","ownerName":"","type":"SAFEBOX"},)"
                     R"({"id":3,"name":"Later","ownerName":"","type":"SAFEBOX"}]})"};
    server.setFaults(faults);
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    EXPECT_FALSE(session->GetSafeboxList(list));
    EXPECT_EQ(Entries(list), (std::vector<std::pair<QString, int>>{{"First", 1}}));
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains("\"Bad\"")) << session->ErrorMsg().toStdString();
}

// Ids too large for any integer, just above 2^32 (4294967297 = 2^32 + 1), with a fraction, in
// exponent form (2e1 is a whole value but is still refused), null, an array, a non-decimal text
// and an empty text. A decimal text such as "3" is accepted in OwnersTypesIdsAndDuplicates.
INSTANTIATE_TEST_SUITE_P(Shapes, IdsThatAreNoWholeNumber,
                         ::testing::Values(TIdCase{"Huge", "123456789012345678901234567890"},
                                           TIdCase{"BeyondInt", "4294967297"}, TIdCase{"Fraction", "2.5"},
                                           TIdCase{"Exponent", "2e1"}, TIdCase{"Null", "null"},
                                           TIdCase{"Array", "[2]"}, TIdCase{"HexText", "\"0x1F\""},
                                           TIdCase{"EmptyText", "\"\""}),
                         [](const auto& info) { return info.param.Name; });

// NameLength sets the size of the one container's name, Leaves is how many safeboxes sit in it,
// and MessagePart is the bound the message must name.
struct TBombCase
{
    const char* Name;
    std::size_t NameLength; // of the one container that holds every leaf
    int Leaves;
    const char* MessagePart;
};

class ListingBombs : public ::testing::TestWithParam<TBombCase>
{
};

// Each reply stays under the reply cap, but the list they add up to would
// not fit in memory: the walk stops at its bound with a clear failure.
TEST_P(ListingBombs, StopAtTheirBound)
{
    const TBombCase& c = GetParam();
    std::string leaves;
    // About 60 bytes are reserved per leaf, more than one element's text needs, so 150,000 leaves
    // are appended without repeated growth.
    leaves.reserve(std::size_t(c.Leaves) * 60);
    for (int i = 0; i < c.Leaves; ++i)
        leaves += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(100 + i) +
                  R"(,"name":"b","ownerName":"","type":"SAFEBOX"})";
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    // The only top-level element has type "G" and is opened as container 5, and every leaf label
    // would start with its name. For 8,000,000 characters times 150,000 leaves, that is 1.2 ×
    // 10^12 characters of labels.
    faults.cannedReplies["GET /safe/boxes"] = {
        200, {}, R"({"safeboxes":[{"id":5,"name":")" + std::string(c.NameLength, 'n') + R"(","ownerName":"","type":"G"}]})"};
    faults.cannedReplies["GET /safe/boxes/5/boxes"] = {200, {}, R"({"safeboxes":[)" + leaves + "]}"};
    server.setFaults(faults);
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    EXPECT_FALSE(session->GetSafeboxList(list));
    EXPECT_EQ(session->ErrorCode(), 999);
    // Only the first 200 characters of the message are printed on failure.
    EXPECT_TRUE(session->ErrorMsg().contains("too large")) << session->ErrorMsg().left(200).toStdString();
    EXPECT_TRUE(session->ErrorMsg().contains(c.MessagePart)) << session->ErrorMsg().left(200).toStdString();
    // Entries listed before the stop stay within the entry bound.
    EXPECT_LE(list.size(), std::size_t(TVmr::kMaxListingEntries));
}

// The first case breaks the total label size with few, long labels. The second has one-character
// names but one safebox more than the entry bound.
INSTANTIATE_TEST_SUITE_P(Cases, ListingBombs,
                         ::testing::Values(TBombCase{"LongContainerName", 8000000, 150000, "characters"},
                                           TBombCase{"ManySafeboxes", 1, TVmr::kMaxListingEntries + 1, "safeboxes"}),
                         [](const auto& info) { return info.param.Name; });

} // namespace
