#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const QString kDot = QString::fromUtf8(" \xe2\x97\x8f ");

std::vector<std::pair<QString, int>> Entries(const TSafeboxList& list)
{
    std::vector<std::pair<QString, int>> entries;
    for (const TSafeboxEntry& entry : list)
        entries.emplace_back(entry.Text, entry.Id);
    return entries;
}

TEST(SafeboxList, DepthFirstWithLabelsAndAnEmptyAccessCode)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list{{"stale", 99}};
    EXPECT_EQ(session->GetSafeboxList(list), 0);

    const std::vector<std::pair<QString, int>> expected{
        {"Personal", 1}, {"Shared" + kDot + "Jane Doe", 2}, {"Team/Web", 11}, {"Team/Ops/Servers", 13}};
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(session->ErrorCode(), 0);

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

TEST(SafeboxList, OwnersTypesIdsAndDuplicates)
{
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(R"([
        {"id":5,"name":"Grp","ownerName":"Ann","type":"","boxes":[
            {"id":6,"name":"Inner","ownerName":"","type":"regular"},
            {"id":7,"name":"Mine","ownerName":"Bob","type":"SafeBox"}]},
        {"id":"x","name":"Odd","ownerName":null,"type":"REGULAR"},
        {"id":8,"name":"Twin","ownerName":"","type":"SAFEBOX"},
        "not an object",
        {"id":9,"name":"Twin","ownerName":"","type":"SAFEBOX"}])"));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    session->GetSafeboxList(list);
    const std::vector<std::pair<QString, int>> expected{{"Grp" + kDot + "Ann/Inner", 6},
                                                        {"Mine" + kDot + "Bob", 7},
                                                        {"Odd" + kDot + "null", -1},
                                                        {"Twin", 8},
                                                        {"Twin", 9}};
    EXPECT_EQ(Entries(list), expected);
}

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

TEST_P(ListingGuards, RefusedLevelsAre999AndTheWalkGoesOn)
{
    const TGuardCase& c = GetParam();
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(c.Safeboxes));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    session->GetSafeboxList(list);

    EXPECT_EQ(Entries(list), c.Expected);
    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains(c.MessagePart)) << session->ErrorMsg().toStdString();
    std::vector<std::string> paths;
    for (const auto& request : server.requests())
        if (request.method == "GET")
            paths.push_back(request.path);
    EXPECT_EQ(paths, c.Paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingGuards,
    ::testing::Values(TGuardCase{"ContainerWithoutUsableId",
                                 R"([{"id":0,"name":"Zero","ownerName":"","type":"GROUP","boxes":[]},
                       {"id":"abc","name":"Text","ownerName":"","type":"GROUP","boxes":[]},
                       {"id":1,"name":"After","ownerName":"","type":"SAFEBOX"}])",
                                 {{"After", 1}},
                                 {"/safe/boxes"},
                                 "\"Text\""},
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
    std::string tree = R"({"id":1000,"name":"Leaf","ownerName":"","type":"SAFEBOX"})";
    for (int level = 200; level >= 1; --level)
        tree = R"({"id":)" + std::to_string(level) + R"(,"name":"L","ownerName":"","type":"GROUP","boxes":[)" + tree +
               R"(,{"id":)" + std::to_string(2000 + level) + R"(,"name":"S","ownerName":"","type":"SAFEBOX"}]})";
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes("[" + tree + "]"));
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    TSafeboxList list;
    session->GetSafeboxList(list);

    EXPECT_EQ(session->ErrorCode(), 999);
    EXPECT_TRUE(session->ErrorMsg().contains("deeper")) << session->ErrorMsg().toStdString();
    ASSERT_EQ(list.size(), size_t(TVmr::kMaxContainerDepth));
    EXPECT_EQ(list.front().Id, 2000 + TVmr::kMaxContainerDepth);
    EXPECT_EQ(list.back().Id, 2001);
    EXPECT_EQ(server.requests().size(), size_t(1 + 1 + TVmr::kMaxContainerDepth));
}

TEST(SafeboxList, FailedLevelsKeepWhatWasFound)
{
    DevServerFixture server;
    auto session = MakeSession(server.baseUrl());
    ASSERT_TRUE(session->Connect());
    vmrdev::TFaultSettings faults;
    faults.cannedReplies["GET /safe/boxes/12/boxes"] = {403, {}, "err,no"};
    server.setFaults(faults);
    TSafeboxList list;
    session->GetSafeboxList(list);
    const std::vector<std::pair<QString, int>> expected{
        {"Personal", 1}, {"Shared" + kDot + "Jane Doe", 2}, {"Team/Web", 11}};
    EXPECT_EQ(Entries(list), expected);
    EXPECT_EQ(session->ErrorCode(), 403);
    EXPECT_EQ(session->ErrorMsg(), "HTTP/1.1 403 Forbidden");

    faults.cannedReplies["GET /safe/boxes"] = {303, {{"Location", "/static/login.page"}}, ""};
    server.setFaults(faults);
    session->GetSafeboxList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(session->ErrorCode(), 303);
}

} // namespace
