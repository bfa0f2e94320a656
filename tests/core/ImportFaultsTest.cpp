#include "core/ImportRun.h"

#include "tests/core/ImportRunSupport.h"
#include "tests/server/QtPrinters.h"
#include "tests/support/SilentServer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vmrdev::TFaultSettings;

// Short waits: a hung or dripping server costs each account about a second.
struct TFaultCase
{
    const char* label;
    // The faults, given the number of the first request that account "C" makes (its login).
    std::function<TFaultSettings(int)> faults;
    QStringList failedFirst;
    // Failures of the second run, against the restored server.
    QStringList failedSecond;
};

class ImportRunServerFault : public testing::TestWithParam<TFaultCase>
{
};

QStringList FailureNames(const TFakeImportView& view)
{
    QStringList names;
    for (const auto& event : view.EventsStartingWith("failure: "))
        names << event.mid(9).section(QLatin1Char(' '), 0, 0);
    return names;
}

TEST_P(ImportRunServerFault, FailuresAreReportedAndASecondRunCompletes)
{
    const auto& c = GetParam();
    const QStringList titles = {"A", "B", "C", "D"};
    DevServerFixture server;
    auto accounts = MakeAccounts(titles);

    TFakeImportView first;
    LogInAsAlice(first, server, QStringLiteral("Personal"));
    // Requests so far found the safebox; each account then logs in and posts.
    first.onConfirm = [&] { server.setFaults(c.faults(int(server.requests().size()) + 2 * 2 + 1)); };
    const auto firstResult = RunImport(first, accounts, ImpatientOptions());

    EXPECT_EQ(firstResult.Outcome, TImportOutcome::Finished);
    EXPECT_EQ(FailureNames(first), c.failedFirst);
    EXPECT_EQ(TickedTitles(accounts), c.failedFirst);
    EXPECT_EQ(firstResult.Errors, c.failedFirst.size());
    for (const auto& failure : first.EventsStartingWith("failure: "))
        EXPECT_GT(failure.size(), QStringLiteral("failure: C Error: ").size()) << failure.toStdString();
    EXPECT_FALSE(first.Mentions(kSecrets));

    server.setFaults({});
    TFakeImportView second;
    LogInAsAlice(second, server, QStringLiteral("Personal"));
    const auto secondResult = RunImport(second, accounts, ImpatientOptions());

    EXPECT_EQ(secondResult.Outcome, TImportOutcome::Finished);
    EXPECT_EQ(FailureNames(second), c.failedSecond);
    EXPECT_EQ(StoredNames(server, DevServerFixture::kBoxId),
              (std::map<QString, int>{{"A", 1}, {"B", 1}, {"C", 1}, {"D", 1}}));
    EXPECT_FALSE(second.Mentions(kSecrets));
}

TFaultSettings ErrorFrom(int request)
{
    TFaultSettings faults;
    faults.errorFromRequest = request;
    return faults;
}

TFaultSettings CloseAt(int request, bool store)
{
    TFaultSettings faults;
    faults.closeAtRequest = request;
    faults.storeBeforeClose = store;
    return faults;
}

TFaultSettings HangFrom(int request)
{
    TFaultSettings faults;
    faults.hangFromRequest = request;
    return faults;
}

TFaultSettings DripFrom(int request)
{
    TFaultSettings faults;
    faults.dripFromRequest = request;
    return faults;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ImportRunServerFault,
    testing::Values(
        TFaultCase{"errors_from_a_login", [](int login) { return ErrorFrom(login); }, {"C", "D"}, {}},
        TFaultCase{"errors_from_an_upload", [](int login) { return ErrorFrom(login + 1); }, {"C", "D"}, {}},
        // The login went out on the connection that B's session left open; a
        // login creates nothing, so it is sent again on a new connection.
        TFaultCase{"closes_at_a_login", [](int login) { return CloseAt(login, false); }, {}, {}},
        TFaultCase{"closes_at_an_upload", [](int login) { return CloseAt(login + 1, false); }, {"C"}, {}},
        // The record was made before the connection dropped, so the account
        // stays ticked and the server turns the second attempt down as a duplicate.
        TFaultCase{"closes_after_storing_an_upload", [](int login) { return CloseAt(login + 1, true); }, {"C"}, {"C"}},
        TFaultCase{"hangs_from_a_login", [](int login) { return HangFrom(login); }, {"C", "D"}, {}},
        TFaultCase{"hangs_from_an_upload", [](int login) { return HangFrom(login + 1); }, {"C", "D"}, {}},
        TFaultCase{"drips_from_a_login", [](int login) { return DripFrom(login); }, {"C", "D"}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ImportRunFaultTest, ASilentServerEndsTheLoginWithAReadableMessage)
{
    TSilentServer silent;
    TFakeImportView view;
    LogInAsAlice(view, silent.baseUrl(), QStringLiteral("Personal"));
    auto accounts = MakeAccounts({"Mail"});

    const auto result = RunImport(view, accounts, ImpatientOptions());

    EXPECT_EQ(result.Outcome, TImportOutcome::LoginFailed);
    const auto errors = view.EventsStartingWith("error: Connection error: ");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_GT(errors[0].size(), QStringLiteral("error: Connection error: ").size() + 5) << errors[0].toStdString();
    EXPECT_EQ(view.finishCalls, 0);
    EXPECT_FALSE(view.busy);
    EXPECT_FALSE(view.Mentions(kSecrets));
}

} // namespace
