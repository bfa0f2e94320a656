#include "app/ImportRun.h"

#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"
#include "tests/support/DevServerFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// entries become the list in order, and expected is the index FindSafeboxEntry must return, -1 for
// none.
struct TFindCase
{
    const char* label;
    std::vector<QString> entries;
    QString name;
    int expected;
};

class FindSafeboxPasses : public testing::TestWithParam<TFindCase>
{
};

// Ids start at 100, so a returned id could not pass for an index.
TEST_P(FindSafeboxPasses, PicksTheEntryOfTheFirstPassThatMatches)
{
    const auto& c = GetParam();
    TSafeboxList list;
    for (const auto& text : c.entries)
        list.push_back({text, int(list.size()) + 100});
    EXPECT_EQ(FindSafeboxEntry(list, c.name), c.expected);
}

// Each label names the rule its row checks. An equal name matches first, ignoring case, and the
// first such entry wins. Next comes an entry with "/" plus the name, in exact case, where the last
// one wins. Then an entry that contains the name, ignoring case, where the last one wins. An empty
// name or an empty list gives -1.
INSTANTIATE_TEST_SUITE_P(
    Passes, FindSafeboxPasses,
    testing::Values(TFindCase{"case_ignored_on_the_first_pass", {"Team/Web", "Personal"}, "PERSONAL", 1},
                    TFindCase{"equal_beats_an_entry_that_contains_it", {"Box", "Box2"}, "box", 0},
                    TFindCase{"first_equal_entry_wins", {"Mail", "MAIL", "mail"}, "Mail", 0},
                    TFindCase{"slash_and_name_last_one_wins", {"Web site", "/Web", "Team/Web", "/Web"}, "Web", 3},
                    TFindCase{"slash_and_name_keeps_case", {"/web", "Team/Web", "Ops"}, "Web", 1},
                    TFindCase{"contained_last_one_wins", {"Team/Web", "Ops/Web ● Jane", "Servers"}, "web", 1},
                    TFindCase{"nothing_matches", {"Personal", "Shared"}, "Archive", -1},
                    TFindCase{"empty_name_matches_nothing", {"Personal", ""}, "", -1},
                    TFindCase{"empty_list", {}, "Personal", -1}),
    [](const auto& info) { return std::string(info.param.label); });

// Runs against the development server fixture, whose list of boxes holds more than three entries.
TEST(FindSafeboxTest, FindsTheEntryAmongTheServersBoxes)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());

    TSafeboxList list;
    int index = -1;
    ASSERT_TRUE(FindSafebox(*session, QStringLiteral("web"), list, index));
    ASSERT_LT(std::size_t(index), list.size());
    // The name is matched against the full listing, so an inner box is found by name too.
    EXPECT_EQ(list[std::size_t(index)].Id, DevServerFixture::kInnerBoxId);
    EXPECT_GT(list.size(), 3u);
}

// An empty name is refused before any request. FindSafebox returns false and leaves index at its
// old value, 7.
TEST(FindSafeboxTest, AnEmptyNameAsksTheServerNothing)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());
    const auto before = server.requests().size();

    TSafeboxList list;
    int index = 7;
    EXPECT_FALSE(FindSafebox(*session, QString(), list, index));
    EXPECT_EQ(index, 7);
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
