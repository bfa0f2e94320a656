/*
 * Checks how a safebox name is resolved to a position in a list of labelled entries. The lenient
 * lookup, `FindSafeboxEntry`, tries several passes and returns the entry from the first pass that
 * matches. The strict lookup, `MatchSafebox`, reports Found, Ambiguous, ContainingOnly or
 * NotFound, together with the index or the candidates. Two tests against a development server
 * check `FindSafebox`, which fetches the list and looks up the name in one call.
 */
#include "core/ImportRun.h"

#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"
#include "tests/support/DevServerFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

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

TEST_P(FindSafeboxPasses, PicksTheEntryOfTheFirstPassThatMatches)
{
    const auto& c = GetParam();
    TSafeboxList list;
    // Ids are the position plus 100, for example entry 1 gets id 101, so a result that confused an
    // index with an id would fail.
    for (const auto& text : c.entries)
        list.push_back({text, int(list.size()) + 100});
    EXPECT_EQ(FindSafeboxEntry(list, c.name), c.expected);
}

// The passes, as the cases show: a case-insensitive equal label, where the first one wins; then a
// label ending in "/" plus the name with case kept, where the last one wins; then a label
// containing the name ignoring case, where the last one wins. An empty name never matches, not
// even an empty label.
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

struct TStrictCase
{
    const char* label;
    std::vector<QString> entries;
    QString name;
    std::optional<int> id;
    TSafeboxMatch match;
    std::vector<int> positions; // Found: the entry; otherwise the candidates
};

class StrictMatch : public testing::TestWithParam<TStrictCase>
{
};

// Strict matching takes a name only when it singles out one entry, and an id
// picks its entry whatever the labels.
TEST_P(StrictMatch, RefusesToGuess)
{
    const auto& c = GetParam();
    TSafeboxList list;
    for (const auto& text : c.entries)
        list.push_back({text, int(list.size()) + 100});
    // An id, when given, selects by `Id` rather than by label: 101 picks position 1 among two
    // equal labels, while 7 matches no entry.
    const TSafeboxLookup lookup = MatchSafebox(list, c.name, c.id, true);
    EXPECT_EQ(lookup.Match, c.match);
    if (c.match == TSafeboxMatch::Found)
        EXPECT_EQ(std::vector<int>{lookup.Index}, c.positions);
    else
        EXPECT_EQ(lookup.Candidates, c.positions);
}

// Ambiguous and ContainingOnly return the candidate positions without choosing one, so a caller
// has to ask the user instead of taking a guess.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictMatch,
    testing::Values(
        TStrictCase{"one_equal_entry", {"Old Team (do not use)", "team"}, "Team", {}, TSafeboxMatch::Found, {1}},
        TStrictCase{"two_equal_entries", {"Team", "Web", "TEAM"}, "team", {}, TSafeboxMatch::Ambiguous, {0, 2}},
        TStrictCase{"one_in_a_container", {"/Web", "Team/Web"}, "Web", {}, TSafeboxMatch::Found, {0}},
        TStrictCase{"two_in_containers", {"/Web", "x", "/Web"}, "Web", {}, TSafeboxMatch::Ambiguous, {0, 2}},
        TStrictCase{"only_contained", {"Old Team (do not use)", "Web"}, "Team", {},
                    TSafeboxMatch::ContainingOnly, {0}},
        TStrictCase{"nothing", {"Web"}, "Team", {}, TSafeboxMatch::NotFound, {}},
        TStrictCase{"id_among_equal_labels", {"Team", "Team"}, "Team", 101, TSafeboxMatch::Found, {1}},
        TStrictCase{"id_not_listed", {"Team"}, "Team", 7, TSafeboxMatch::NotFound, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FindSafeboxTest, FindsTheEntryAmongTheServersBoxes)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());

    TSafeboxList list;
    int index = -1;
    ASSERT_TRUE(FindSafebox(*session, QStringLiteral("web"), list, index));
    ASSERT_LT(std::size_t(index), list.size());
    // The list comes from the server, so the index is checked against its size before the entry is
    // read.
    EXPECT_EQ(list[std::size_t(index)].Id, DevServerFixture::kInnerBoxId);
    EXPECT_GT(list.size(), 3u);
}

TEST(FindSafeboxTest, AnEmptyNameAsksTheServerNothing)
{
    DevServerFixture server;
    auto session = LoggedIn(server);
    ASSERT_TRUE(session->Connected());
    // The request count taken after login lets the test prove that an empty name sends nothing
    // further to the server.
    const auto before = server.requests().size();

    TSafeboxList list;
    int index = 7;
    EXPECT_FALSE(FindSafebox(*session, QString(), list, index));
    // On failure the output index keeps the caller's value, here 7, instead of being reset.
    EXPECT_EQ(index, 7);
    EXPECT_EQ(server.requests().size(), before);
}

} // namespace
