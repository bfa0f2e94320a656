/*
 * Tests the multi-session import: how TImportRun spreads account logins and creates over several
 * sessions and takes results back in list order. It also covers how the run stops on a refused key
 * or repeated time-outs and honours the user's abort. Creates answered with 429 are sent again
 * after waits taken from an injectable clock, and TSessionGovernor's session count is tuned by
 * slow-down answers. Helpers turn the server's request log and the view's failure events into
 * string lists. Server faults are mostly switched on from onConfirm, so the login and listing
 * before the question are unaffected.
 */
#include "core/ImportRun.h"

#include "tests/core/ImportRunSupport.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>
#include <string>

namespace {

using vmrdev::TFaultSettings;

// Waits so long that only a cut can end a request in a test's lifetime.
TTransferOptions PatientOptions()
{
    // Raises the low-speed window to 600 s and the total timeout to 600000 ms.
    auto options = TestTransferOptions();
    options.LowSpeedSeconds = 600;
    options.TotalTimeoutMs = 600000;
    return options;
}

// Zero-pads to two digits, so Titles(3) gives Acct01, Acct02 and Acct03.
QStringList Titles(int count)
{
    QStringList titles;
    for (int i = 1; i <= count; ++i)
        titles << QStringLiteral("Acct%1").arg(i, 2, 10, QLatin1Char('0'));
    return titles;
}

QStringList FailureNames(const TFakeImportView& view)
{
    QStringList names;
    for (const auto& event : view.EventsStartingWith("failure: "))
        names << event.mid(9).section(QLatin1Char(' '), 0, 0);
    return names;
}

// Requests from this one on, as "METHOD path", record ids made "#".
QStringList RequestsFrom(const DevServerFixture& server, std::size_t first)
{
    // Record ids come from the server, so they are masked to keep the expected list independent of
    // them.
    static const std::regex id("/safe/records/[0-9]+/");
    QStringList lines;
    const auto requests = server.requests();
    for (std::size_t i = first; i < requests.size(); ++i) {
        const std::string path = std::regex_replace(requests[i].path, id, "/safe/records/#/");
        lines << QString::fromStdString(requests[i].method + " " + path);
    }
    return lines;
}

TEST(ImportSessionsTest, OneSessionSendsThePlainLoopsRequestsInOrder)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    std::string note = "hello";
    TPwEntry file{"note.txt", reinterpret_cast<const std::uint8_t*>(note.data()), std::uint32_t(note.size())};
    auto accounts = MakeAccounts({"A", "B", "C"});
    accounts[0]->AddDataFile(&file);
    accounts[1]->SetSelected(false);
    std::size_t loopStart = 0;
    // The request count at the question marks where the loop begins, which keeps the earlier login
    // and listing out of the comparison.
    view.onConfirm = [&] { loopStart = server.requests().size(); };

    RunImport(view, accounts, TestTransferOptions(), 1);

    const QString login = QStringLiteral("POST /api/login");
    const QString account = QStringLiteral("POST /safe/boxes/1/records/account");
    // A logs in, creates its account, then its file record and upload. B is unticked but still
    // logs in, and C logs in and is created.
    EXPECT_EQ(RequestsFrom(server, loopStart),
              (QStringList{login, account, "POST /safe/boxes/1/records/file", "POST /safe/records/#/upload/file",
                           login, login, account}));
}

// Every third account is already on the server, so the server turns it down.
TEST(ImportSessionsTest, ResultsAreTakenInListOrderWhateverOrderTheyCameIn)
{
    DevServerFixture server;
    const QStringList titles = Titles(12);
    auto accounts = MakeAccounts(titles);
    QStringList third;
    // Picks indexes 2, 5, 8 and 11, that is Acct03, Acct06, Acct09 and Acct12.
    for (int i = 2; i < titles.size(); i += 3)
        third << titles[i];
    for (std::size_t i = 0; i < accounts.size(); ++i)
        accounts[i]->SetSelected(third.contains(accounts[i]->Title()));
    TFakeImportView before;
    LogInAsAlice(before, server, QStringLiteral("Personal"));
    // The first pass creates only those four with one session, so they are already present for the
    // second run.
    ASSERT_EQ(RunImport(before, accounts, TestTransferOptions(), 1).Ok, third.size());
    for (auto& a : accounts)
        a->SetSelected(true);

    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    // With everything ticked and four sessions, the four existing accounts are refused and the
    // other eight created.
    const auto result = RunImport(view, accounts, TestTransferOptions(), 4);

    EXPECT_EQ(result.Outcome, TImportOutcome::Finished);
    EXPECT_EQ(result.Ok, titles.size() - third.size());
    // Failures are reported in list order even though four sessions may answer in any order.
    EXPECT_EQ(FailureNames(view), third);
    EXPECT_EQ(TickedTitles(accounts), third);
    // The same report as one session gives.
    QStringList progress = view.EventsStartingWith("progress '");
    // The last progress line reads 12 of 12 with 8 OK and 4 errors.
    EXPECT_TRUE(progress.contains(QStringLiteral("progress '12 of 12: Acct12' 8 4"))) << progress.join("\n").toStdString();
    // No title is stored twice; a refused create added nothing.
    for (const auto& [name, count] : StoredNames(server))
        EXPECT_EQ(count, 1) << name.toStdString();
}

// One way the loop stops: the session count, a set-up applied at the question, and the reason
// expected at the end of the report.
struct TStopCase
{
    const char* label;
    int sessions;
    // Sets the view and the server up, given the number of requests made before the loop.
    std::function<void(TFakeImportView&, DevServerFixture&, int)> setUp;
    QString reason;
    // Failures come in list order, all among the accounts started before the
    // stop: at least this many (all that were sure to be on their way), and no
    // more than could have been started. A login still in flight when the stop
    // comes is cut, not failed, so with several sessions they need not be the
    // first accounts of the list.
    int leastFailed;
    int mostFailed;
};

class ImportSessionsStop : public testing::TestWithParam<TStopCase>
{
};

TEST_P(ImportSessionsStop, TheRunStopsAndSaysWhy)
{
    const auto& c = GetParam();
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    const QStringList titles = Titles(12);
    auto accounts = MakeAccounts(titles);
    // setUp runs at the question and gets the request count so far, so its faults hit only the
    // loop.
    view.onConfirm = [&] { c.setUp(view, server, int(server.requests().size())); };

    const auto result = RunImport(view, accounts, ImpatientOptions(), c.sessions);

    EXPECT_EQ(result.Outcome, TImportOutcome::Stopped);
    const QStringList failed = FailureNames(view);
    qsizetype previous = -1;
    for (const QString& name : failed) {
        const qsizetype index = titles.indexOf(name);
        EXPECT_GT(index, previous) << name.toStdString() << " out of list order";
        // An index at or past mostFailed is an account that cannot have been started before the
        // stop.
        EXPECT_LT(index, c.mostFailed) << name.toStdString() << " was never started";
        previous = index;
    }
    // One session takes the accounts one after the other: its failures are the first ones.
    if (c.sessions == 1) {
        EXPECT_EQ(failed, titles.mid(0, failed.size()));
    }
    EXPECT_GE(failed.size(), c.leastFailed);
    EXPECT_LE(failed.size(), c.mostFailed);
    EXPECT_EQ(result.Ok, 0);
    // Nothing was created, so every account stays ticked.
    EXPECT_EQ(TickedTitles(accounts), titles);
    EXPECT_TRUE(StoredNames(server).empty());
    EXPECT_TRUE(view.report.PlainText().endsWith(QStringLiteral("\n**** Stopped: %1 ****\n").arg(c.reason)))
        << view.report.PlainText().toStdString();
    EXPECT_FALSE(view.report.PlainText().contains(QStringLiteral("Broken by user")));
}

// Calls 1 to 12 are the loop's account logins (call 0 found the safebox), so every account login
// carries a wrong access key.
void WrongKeyFromTheLoopOn(TFakeImportView& view, DevServerFixture&, int)
{
    TImportLogin wrong = view.login;
    wrong.AccessKey = QStringLiteral("not the key");
    for (int call = 1; call <= 12; ++call)
        view.loginByCall[call] = wrong;
}

// A refused key stops after 1 to 2 failures with one session and 1 to 8 with four. Hanging every
// loop request with impatient time-outs stops after 3 to 4 failures, with the unreachable reason.
INSTANTIATE_TEST_SUITE_P(
    Reasons, ImportSessionsStop,
    testing::Values(TStopCase{"refused_key_one_session", 1, WrongKeyFromTheLoopOn, TImportRun::KeyRefusedReason(), 1, 2},
                    // The accounts already on their way are awaited and reported; under load the
                    // first refusal can come before the others have started.
                    TStopCase{"refused_key_four_sessions", 4, WrongKeyFromTheLoopOn, TImportRun::KeyRefusedReason(), 1,
                              8},
                    TStopCase{"three_time_outs", 1,
                              [](TFakeImportView&, DevServerFixture& server, int made) {
                                  TFaultSettings faults;
                                  // The next request, the first of the loop, gets no answer, and
                                  // neither does any request after it.
                                  faults.hangFromRequest = made + 1;
                                  server.setFaults(faults);
                              },
                              TImportRun::UnreachableReason(), 3, 4}),
    [](const auto& info) { return std::string(info.param.label); });

// The server goes silent after some accounts, the run stops; once it is back,
// a second run creates exactly what is missing.
TEST(ImportSessionsTest, AServerLostMidwayThenASecondRunCreatesEachAccountOnce)
{
    DevServerFixture server;
    const QStringList titles = Titles(30);
    auto accounts = MakeAccounts(titles);
    TFakeImportView first;
    LogInAsAlice(first, server, QStringLiteral("Personal"));
    first.onConfirm = [&] {
        TFaultSettings faults;
        // The server goes silent from the 13th request after the question, while eight sessions
        // are running.
        faults.hangFromRequest = int(server.requests().size()) + 13;
        server.setFaults(faults);
    };
    const auto firstResult = RunImport(first, accounts, ImpatientOptions(), 8);

    EXPECT_EQ(firstResult.Outcome, TImportOutcome::Stopped);
    const auto afterFirst = StoredNames(server);
    // The OK total matches what the server holds: no create counted that it lacks.
    EXPECT_EQ(int(afterFirst.size()), firstResult.Ok);
    EXPECT_LT(firstResult.Ok, titles.size());
    // Accounts still ticked are absent from the server, so the second run cannot duplicate them.
    for (const auto& title : TickedTitles(accounts))
        EXPECT_EQ(afterFirst.count(title), 0u) << title.toStdString();

    server.setFaults({});
    TFakeImportView second;
    LogInAsAlice(second, server, QStringLiteral("Personal"));
    const auto secondResult = RunImport(second, accounts, TestTransferOptions(), 8);

    EXPECT_EQ(secondResult.Outcome, TImportOutcome::Finished);
    // The two runs add up to all 30 accounts, each stored exactly once.
    EXPECT_EQ(firstResult.Ok + secondResult.Ok, titles.size());
    std::map<QString, int> all;
    for (const auto& title : titles)
        all[title] = 1;
    EXPECT_EQ(StoredNames(server), all);
    EXPECT_TRUE(TickedTitles(accounts).isEmpty());
}

TEST(ImportSessionsTest, AbortStartsNothingNewAndCountsWhatWasOnItsWay)
{
    DevServerFixture server;
    TFaultSettings slow;
    // A 20 ms delay on every request keeps several accounts in flight when abort is raised.
    slow.delay = std::chrono::milliseconds(20);
    server.setFaults(slow);
    const QStringList titles = Titles(40);
    auto accounts = MakeAccounts(titles);
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    view.onWait = [&] {
        // Raises abort once at least 8 accounts are stored, and only before any question has been
        // asked.
        if (!view.Aborted() && view.EventsStartingWith("abort?").isEmpty() && StoredNames(server).size() >= 8)
            view.SetAborted(true);
    };
    int loginsAtQuestion = -1;
    int createsAtQuestion = -1;
    view.onAbortQuestion = [&] {
        loginsAtQuestion = view.loginCalls;
        createsAtQuestion = CountRequests(server, "POST", "/safe/boxes/1/records/account");
    };

    const auto result = RunImport(view, accounts, TestTransferOptions(), 8);

    EXPECT_EQ(result.Outcome, TImportOutcome::AbortedByUser);
    // No account login starts after the question.
    EXPECT_EQ(view.loginCalls, loginsAtQuestion);
    const int creates = CountRequests(server, "POST", "/safe/boxes/1/records/account");
    // Each of the 8 sessions may finish at most one create already on its way.
    EXPECT_LE(creates, createsAtQuestion + 8);
    // Creates that were in flight at the abort still count as OK.
    EXPECT_EQ(result.Ok, creates);
    EXPECT_LT(result.Ok, titles.size());
    const auto stored = StoredNames(server);
    EXPECT_EQ(int(stored.size()), creates);
    for (const auto& title : titles)
        EXPECT_NE(stored.count(title) == 1, TickedTitles(accounts).contains(title)) << title.toStdString();
    EXPECT_TRUE(view.report.PlainText().endsWith(QStringLiteral("\n**** Broken by user ****\n")));
}

// hangFrom computes the first unanswered request from the server, and questions is how many abort
// questions the run must ask.
struct TCutCase
{
    const char* label;
    // The first request that never gets an answer, counted from the run's first login (1).
    std::function<int(const DevServerFixture&)> hangFrom;
    TImportOutcome outcome;
    int questions;
};

class ImportSessionsCut : public testing::TestWithParam<TCutCase>
{
};

// A server that stops answering in the middle of a login or a listing: Abort
// ends the run, though the waits are long enough that only a cut can.
TEST_P(ImportSessionsCut, AbortEndsALoginOrAListingInProgress)
{
    const auto& c = GetParam();
    DevServerFixture server;
    TFaultSettings faults;
    faults.hangFromRequest = c.hangFrom(server);
    server.setFaults(faults);
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    // Once the request that hangs has been sent, the view raises abort; it does so only until a
    // question has been asked.
    view.onWait = [&] {
        if (int(server.requests().size()) >= faults.hangFromRequest && view.EventsStartingWith("abort?").isEmpty())
            view.SetAborted(true);
    };
    auto accounts = MakeAccounts({"A", "B"});

    // The long waits leave the cut as the only way out of the hang.
    const auto result = RunImport(view, accounts, PatientOptions(), 4);

    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_EQ(view.EventsStartingWith("abort?").size(), c.questions);
    EXPECT_EQ(TickedTitles(accounts), (QStringList{"A", "B"}));
    EXPECT_TRUE(StoredNames(server).empty());
    EXPECT_TRUE(view.EventsStartingWith("failure: ").isEmpty());
}

// Hanging request 2, the listing after the first login, gives Cancelled with no question. In
// account_login, a probe that answers No fills the log with n requests for login and listing, the
// run repeats them as n+1 to 2n, and 2n+1 is its first account login.
INSTANTIATE_TEST_SUITE_P(Steps, ImportSessionsCut,
                         testing::Values(TCutCase{"listing", [](const auto&) { return 2; }, TImportOutcome::Cancelled, 0},
                                         // The first login and the listing of the test vault come first.
                                         TCutCase{"account_login",
                                                  [](const DevServerFixture& server) {
                                                      TFakeImportView probe;
                                                      LogInAsAlice(probe, server, QStringLiteral("Personal"));
                                                      probe.confirmAnswer = false;
                                                      auto none = MakeAccounts({});
                                                      RunImport(probe, none);
                                                      return int(server.requests().size()) * 2 + 1;
                                                  },
                                                  TImportOutcome::AbortedByUser, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

// A clock whose waits pass at once; it writes them down.
class TFakeWaitClock : public IWaitClock
{
public:
    std::chrono::system_clock::time_point Now() const override { return std::chrono::system_clock::now(); }
    // Records the wait and returns at once, reporting the wait as finished; the abort flag passed
    // in is ignored.
    bool Sleep(std::chrono::seconds wait, const std::atomic<bool>*) override
    {
        std::function<void(int)> hook;
        int count = 0;
        {
            const std::lock_guard lock(FMutex);
            FSlept.push_back(wait);
            count = int(FSlept.size());
            // The hook and count are copied under the lock and the hook runs outside it. A hook
            // calling Slept, which takes the same non-recursive mutex, would otherwise deadlock.
            hook = onSleep;
        }
        if (hook)
            hook(count);
        return true;
    }
    std::vector<std::chrono::seconds> Slept() const
    {
        const std::lock_guard lock(FMutex);
        return FSlept;
    }
    std::function<void(int)> onSleep;

private:
    mutable std::mutex FMutex;
    std::vector<std::chrono::seconds> FSlept;
};

// One slow-down scenario: headers sent with the 429 reply, the sleep count after which the server
// takes creates again, the waits the clock must see, and whether A ends up created.
struct TSlowDownCase
{
    const char* label;
    std::vector<std::pair<std::string, std::string>> headers;
    int answersBeforeTaken; // 0: the server keeps saying it
    std::vector<std::chrono::seconds> waits;
    bool created;
};

class ImportSessionsSlowDown : public testing::TestWithParam<TSlowDownCase>
{
};

TEST_P(ImportSessionsSlowDown, ACreateThatWasNotTakenIsSentAgainAfterTheWait)
{
    const auto& c = GetParam();
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    view.onConfirm = [&] {
        TFaultSettings faults;
        // From the question on, every account create is answered with 429 and "slow down".
        faults.cannedReplies["POST /safe/boxes/1/records/account"] = {429, c.headers, "err,slow down"};
        server.setFaults(faults);
    };
    TFakeWaitClock clock;
    // After the chosen sleep the canned reply is lifted, so the next retry is taken.
    clock.onSleep = [&](int count) {
        if (count == c.answersBeforeTaken)
            server.setFaults({});
    };
    auto accounts = MakeAccounts({"A"});
    TImportRun run(view);
    run.SetTransferOptions(TestTransferOptions());
    run.SetWaitClock(clock);

    const auto result = run.Run(view.safeboxName, accounts);

    EXPECT_EQ(clock.Slept(), c.waits);
    // One create is sent per wait plus the first attempt.
    EXPECT_EQ(CountRequests(server, "POST", "/safe/boxes/1/records/account"), int(c.waits.size()) + 1);
    EXPECT_EQ(result.Ok, c.created ? 1 : 0);
    const std::map<QString, int> expected = c.created ? std::map<QString, int>{{"A", 1}} : std::map<QString, int>{};
    EXPECT_EQ(StoredNames(server), expected);
    EXPECT_EQ(TickedTitles(accounts).isEmpty(), c.created);
    const QStringList slow = view.EventsStartingWith("slow: ");
    ASSERT_FALSE(slow.isEmpty());
    EXPECT_TRUE(slow.front().startsWith(QStringLiteral("slow: Server asks to slow down: waiting ")))
        << slow.front().toStdString();
}

// With Retry-After 7 the run waits 7 s twice and the third create is taken. Without the header the
// waits double from 1 s to 16 s, and after the sixth refusal A stays uncreated and ticked.
INSTANTIATE_TEST_SUITE_P(
    Answers, ImportSessionsSlowDown,
    testing::Values(TSlowDownCase{"retry_after_twice_then_taken",
                                  {{"Retry-After", "7"}},
                                  2,
                                  {std::chrono::seconds(7), std::chrono::seconds(7)},
                                  true},
                    TSlowDownCase{"no_retry_after_until_the_waits_are_used_up",
                                  {},
                                  0,
                                  {std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4),
                                   std::chrono::seconds(8), std::chrono::seconds(16)},
                                  false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SessionGovernorTest, HalvesOnSlowDownAndClimbsBackOneAfterEveryFiftyAccounts)
{
    // Starts at 8 sessions; each Limited call halves the count, so 8 goes to 4, then 2.
    TSessionGovernor governor(8);
    const auto done = [&governor](int accounts) {
        for (int i = 0; i < accounts; ++i)
            governor.AccountDone();
        return governor.Current();
    };
    governor.Limited();
    EXPECT_EQ(governor.Current(), 4);
    governor.Limited();
    EXPECT_EQ(governor.Current(), 2);
    EXPECT_EQ(done(49), 2);
    // Fifty calm accounts raise the count by one, from 2 to 3.
    EXPECT_EQ(done(1), 3);
    governor.Limited();
    governor.Limited();
    EXPECT_EQ(governor.Current(), 1);
    // Thirty calm accounts are short of fifty, so the count stays at 1.
    EXPECT_EQ(done(30), 1);
    // A limit answer starts the count of calm accounts again.
    governor.Limited();
    EXPECT_EQ(done(49), 1);
    EXPECT_EQ(done(1), 2);
    // Five hundred accounts would add ten steps to 2, but the count stops at the starting 8.
    EXPECT_EQ(done(50 * 10), 8);
}

} // namespace
