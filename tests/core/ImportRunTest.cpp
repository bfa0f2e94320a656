/*
 * Drives TImportRun end to end against a local dev server through a fake view that records each
 * window step as a text event. Each test logs in as Alice with a safebox name and builds accounts
 * with MakeAccounts. It then runs the import and checks the outcome and counts, what the server
 * stored, which accounts stay ticked, the report text and the server's request log. Parameterized
 * suites run the same checks over plain and TLS transports, over the reasons a run cannot start,
 * and over the answers given to the abort question. ExpectCleanedUp checks the closing steps that
 * every path must leave, including a run that ends in an exception.
 */
#include "core/ImportRun.h"

#include "model/Errors.h"
#include "server/TlsSupport.h"
#include "tests/core/ImportRunSupport.h"
#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Names = std::map<QString, int>;

// What every run leaves behind, however it ended.
void ExpectCleanedUp(const TFakeImportView& view)
{
    // ASSERT only leaves this helper, so a short event list skips the checks below while the
    // calling test goes on.
    ASSERT_GE(view.events.size(), 4);
    // The clean-up resets the progress text and bar, hides it, clears busy and repaints, and these
    // four must be the very last events.
    EXPECT_EQ(view.events.mid(view.events.size() - 4),
              (QStringList{"progress '' 0 0", "progress hidden", "busy off", "repaint"}));
    // A run the user aborted must still end with the view's abort flag clear.
    EXPECT_FALSE(view.Aborted());
    EXPECT_FALSE(view.progressVisible);
    EXPECT_FALSE(view.busy);
}

// The parameter picks plain HTTP or TLS for the dev server, so every check below runs over both
// transports.
class ImportRunClean : public testing::TestWithParam<TTlsVariant>
{
};

TEST_P(ImportRunClean, CreatesEveryTickedAccountOnceAndUnticksIt)
{
    // The transport variant from the parameter is passed to the dev server along with the test
    // vault.
    DevServerFixture server(DevServerFixture::testVaultJson(), GetParam());
    TFakeImportView view;
    // The safebox is typed in lower case while the server's entry is "Personal", so the lookup
    // must match regardless of case.
    LogInAsAlice(view, server, QStringLiteral("personal"));
    auto accounts = MakeAccounts({"Mail", "Bank", "Forum"});
    // Bank is left unticked, so only Mail and Forum may be created.
    accounts[1]->SetSelected(false);

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Outcome, TImportOutcome::Finished);
    EXPECT_EQ(result.Ok, 2);
    EXPECT_EQ(result.Errors, 0);
    EXPECT_EQ(StoredNames(server, DevServerFixture::kBoxId), (Names{{"Mail", 1}, {"Forum", 1}}));
    EXPECT_TRUE(TickedTitles(accounts).isEmpty());
    // These are the indexes of the accounts the view unticked, in list order; Bank at index 1 was
    // never ticked, so it is not among them.
    EXPECT_EQ(view.unticked, (std::vector<int>{0, 2}));
    // One login to find the safebox, then one per account, ticked or not.
    EXPECT_EQ(CountRequests(server, "POST", "/api/login"), 4);
    // The question names the server's entry, the report the name as typed.
    EXPECT_EQ(view.EventsStartingWith("confirm"), QStringList{"confirm: Import accounts to \"Personal\" safebox?"});
    // The report heads with the name as typed, then the OK and error totals, and an empty Details
    // part because nothing failed.
    EXPECT_EQ(view.report.PlainText(), "Imported to personal\n\nOK:\t\t2\nErrors:\t0\n\nDetails:\n\n");
    EXPECT_EQ(view.finishCalls, 1);
    ExpectCleanedUp(view);
    // No login secret from kSecrets may appear in any event or in the report.
    EXPECT_FALSE(view.Mentions(kSecrets));
}

// Suffixes each instance's name with "http" or "https" according to its transport.
INSTANTIATE_TEST_SUITE_P(Transports, ImportRunClean, testing::Values(TTlsVariant::None, TTlsVariant::Good),
                         [](const auto& info) { return info.param == TTlsVariant::None ? "http" : "https"; });

// Pins the whole event trace: the login and listing phase, the question, the loop and the
// clean-up. The final closing steps come after the loop has already hidden its own progress.
TEST(ImportRunTest, StepsReachTheWindowsInOrder)
{
    DevServerFixture server;
    TFakeImportView view;
    // With Bank unticked, the counter reads "1 of 1": it counts only ticked accounts. Its trailing
    // "1 0" are the OK and error totals so far.
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    auto accounts = MakeAccounts({"Mail", "Bank"});
    accounts[1]->SetSelected(false);

    RunImport(view, accounts);

    const QString expected = QStringLiteral("busy on | progress shown | progress '' 0 0 | busy off | progress hidden | "
                                            "confirm: Import accounts to \"Personal\" safebox? | "
                                            // the loop: account 0 created, account 1 skipped
                                            "progress shown | progress '' 0 0 | "
                                            "unticked 0 | progress '1 of 1: Mail' 1 0 | event | "
                                            "progress hidden | busy off | report 1 0 0 | "
                                            // the clean-up
                                            "progress '' 0 0 | progress hidden | busy off | repaint");
    EXPECT_EQ(view.events.join(QStringLiteral(" | ")), expected);
}

TEST(ImportRunTest, AnsweringNoChangesNothing)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    // Makes the fake view answer No to the confirmation question.
    view.confirmAnswer = false;
    auto accounts = MakeAccounts({"Mail", "Bank"});

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Outcome, TImportOutcome::Declined);
    EXPECT_TRUE(StoredNames(server, DevServerFixture::kBoxId).empty());
    EXPECT_EQ(TickedTitles(accounts), (QStringList{"Mail", "Bank"}));
    EXPECT_EQ(view.finishCalls, 0);
    // Shown only while the first login and the listing went on.
    EXPECT_EQ(view.EventsStartingWith("progress shown").size(), 1);
    EXPECT_EQ(CountRequests(server, "POST", "/api/login"), 1);
    ExpectCleanedUp(view);
}

// Even with nothing ticked, the loop still logs in once per account: 1 + 2 = 3 logins.
TEST(ImportRunTest, WithNothingTickedTheReportCountsZero)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    auto accounts = MakeAccounts({"Mail", "Bank"});
    for (auto& account : accounts)
        account->SetSelected(false);

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Outcome, TImportOutcome::Finished);
    EXPECT_TRUE(StoredNames(server, DevServerFixture::kBoxId).empty());
    EXPECT_EQ(view.report.PlainText(), "Imported to Personal\n\nOK:\t\t0\nErrors:\t0\n\nDetails:\n\n");
    EXPECT_EQ(CountRequests(server, "POST", "/api/login"), 3);
}

// Describes one way the run fails before the question. label names the instance, setUp spoils the
// view after login, shown is an event that must appear, and replies are canned server answers
// keyed "METHOD path".
struct TNoStartCase
{
    const char* label;
    std::function<void(TFakeImportView&)> setUp;
    TImportOutcome outcome;
    QString shown;
    std::map<std::string, vmrdev::TCannedReply> replies = {};
};

class ImportRunCannotStart : public testing::TestWithParam<TNoStartCase>
{
protected:
    // A case may have replaced the TLS check; the next test gets the real one back even if the run threw.
    void TearDown() override { OverrideTlsAvailability({}); }
};

TEST_P(ImportRunCannotStart, ShowsWhyAndSendsNoRecord)
{
    const auto& c = GetParam();
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    // Runs after LogInAsAlice, so it overrides the logged-in state it means to spoil.
    c.setUp(view);
    vmrdev::TFaultSettings faults;
    // Empty in most cases, so the server answers normally unless a case sets a reply.
    faults.cannedReplies = c.replies;
    server.setFaults(faults);
    auto accounts = MakeAccounts({"Mail"});

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Outcome, c.outcome);
    EXPECT_TRUE(view.events.contains(c.shown)) << view.events.join(" | ").toStdString();
    // No case gets as far as the confirmation question.
    EXPECT_TRUE(view.EventsStartingWith("confirm").isEmpty());
    EXPECT_EQ(view.finishCalls, 0);
    EXPECT_TRUE(StoredNames(server, DevServerFixture::kBoxId).empty());
    EXPECT_EQ(TickedTitles(accounts), QStringList{"Mail"});
    ExpectCleanedUp(view);
    EXPECT_FALSE(view.Mentions(kSecrets));
}

// Wrong password and no TLS end in LoginFailed, an unknown or empty name in NotFound, and a
// failing sub-container listing or a non-JSON top-level reply in ListingFailed.
INSTANTIATE_TEST_SUITE_P(
    Failures, ImportRunCannotStart,
    testing::Values(TNoStartCase{"wrong_password", [](auto& view) { view.login.Password = QStringLiteral("wrong"); },
                                 TImportOutcome::LoginFailed,
                                 "error: Connection error: Cannot authenticate username or password"},
                    TNoStartCase{"tls_unavailable", [](auto&) { OverrideTlsAvailability([] { return false; }); },
                                 TImportOutcome::LoginFailed, "tls notice"},
                    TNoStartCase{"unknown_safebox", [](auto& view) { view.safeboxName = QStringLiteral("Archive"); },
                                 TImportOutcome::NotFound, "error: Cannot find \"Archive\" safebox?"},
                    TNoStartCase{"empty_safebox_name", [](auto& view) { view.safeboxName.clear(); },
                                 TImportOutcome::NotFound, "error: Cannot find \"\" safebox?"},
                    // "Personal" is in what was listed; the run still goes nowhere.
                    TNoStartCase{"a_container_cannot_be_listed", [](auto&) {}, TImportOutcome::ListingFailed,
                                 "error: Cannot list the safeboxes: HTTP/1.1 500 Internal Server Error",
                                 {{"GET /safe/boxes/12/boxes", {500, {}, "oops"}}}},
                    TNoStartCase{"the_top_level_cannot_be_read", [](auto&) {}, TImportOutcome::ListingFailed,
                                 "error: Cannot list the safeboxes: The safebox list reply is not a JSON object",
                                 {{"GET /safe/boxes", {200, {}, "<html>maintenance</html>"}}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Two safeboxes bear the same label: the id that came with the chosen entry
// decides, and without one the first entry of the label is taken.
TEST(ImportRunTest, EqualLabelsAreToldApartByTheChosenId)
{
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(
        R"([{"id":21,"name":"Team","ownerName":"","type":"SAFEBOX"},
            {"id":22,"name":"Team","ownerName":"","type":"SAFEBOX"}])"));
    // Three runs choose id 22, id 21 and no id. Each account's title carries the chosen id (0 for
    // none), so its record can be traced to the run that made it.
    for (const std::optional<int> chosen : {std::optional<int>(22), std::optional<int>(21), std::optional<int>()}) {
        TFakeImportView view;
        LogInAsAlice(view, server, QStringLiteral("Team"));
        auto accounts = MakeAccounts({QStringLiteral("Mail %1").arg(chosen.value_or(0))});
        // The run is driven directly rather than through RunImport, so the chosen id can be passed
        // as the third argument.
        TImportRun run(view);
        run.SetTransferOptions(TestTransferOptions());
        const auto result = run.Run(view.safeboxName, accounts, chosen);
        EXPECT_EQ(result.Outcome, TImportOutcome::Finished);
        // The question names the label, which reads the same for both boxes.
        EXPECT_EQ(view.EventsStartingWith("confirm"), QStringList{"confirm: Import accounts to \"Team\" safebox?"});
    }
    // Only the run that chose 22 wrote there. With no id, the first "Team" entry, 21, was taken,
    // so "Mail 0" sits next to "Mail 21".
    EXPECT_EQ(StoredNames(server, 22), (Names{{"Mail 22", 1}}));
    EXPECT_EQ(StoredNames(server, 21), (Names{{"Mail 21", 1}, {"Mail 0", 1}}));
}

// One abort scenario. abortDuring lists the titles during whose step the view raises abort, and
// answers are its successive replies, where true means yes. broken says whether the run must end
// as AbortedByUser with "Broken by user" in the report.
struct TAbortCase
{
    const char* label;
    std::set<QString> abortDuring;
    std::vector<bool> answers;
    // Created for sure; the account after the one that was done may have been
    // sent already and then counts; the rest never start.
    QStringList created;
    QStringList neverStarted;
    bool broken;
};

class ImportRunAbort : public testing::TestWithParam<TAbortCase>
{
};

TEST_P(ImportRunAbort, OnYesNoNewAccountStarts)
{
    const auto& c = GetParam();
    // Logins slow enough that each account's result is taken before the next but one is sent.
    vmrdev::TServerOptions options;
    // Each login costs the server 40 ms.
    options.loginCost = std::chrono::milliseconds(40);
    DevServerFixture server(DevServerFixture::testVaultJson(), options);
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    view.abortDuring = c.abortDuring;
    view.abortAnswers = c.answers;
    // Counts every login the server has recorded so far.
    const auto logins = [&] {
        const auto sent = server.requests();
        return std::count_if(sent.begin(), sent.end(), [](const auto& r) { return r.path == "/api/login"; });
    };
    // While the question is open no account starts. The one already started
    // may go on: its login is recorded once the server has spent its cost.
    std::vector<std::pair<long, long>> loginsWhileAsked;
    // While the question is open, the view waits 150 ms, well beyond one login's cost, and records
    // the login count before and after.
    view.onAbortQuestion = [&] {
        const long before = logins();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        loginsWhileAsked.emplace_back(before, logins());
    };
    const QStringList titles = {"A", "B", "C", "D"};
    auto accounts = MakeAccounts(titles);

    const auto result = RunImport(view, accounts);
    for (const auto& [before, after] : loginsWhileAsked)
        EXPECT_LE(after, before + 1);

    EXPECT_EQ(result.Outcome, c.broken ? TImportOutcome::AbortedByUser : TImportOutcome::Finished);
    const Names stored = StoredNames(server, DevServerFixture::kBoxId);
    for (const auto& title : c.created)
        EXPECT_EQ(stored.count(title), 1u) << title.toStdString();
    for (const auto& title : c.neverStarted)
        EXPECT_EQ(stored.count(title), 0u) << title.toStdString();
    // Each account either was created once and unticked, or not created and ticked.
    for (const auto& title : titles)
        EXPECT_NE(stored.count(title) == 1, TickedTitles(accounts).contains(title)) << title.toStdString();
    // One question is expected per scripted answer, with this exact text.
    EXPECT_EQ(view.EventsStartingWith("abort?"),
              QStringList(qsizetype(c.answers.size()), "abort? Dow you want to abort the import?"));
    // The OK total follows what was stored, which may include the account that was already on its
    // way.
    QString expected =
        QStringLiteral("Imported to Personal\n\nOK:\t\t%1\nErrors:\t0\n\nDetails:\n\n").arg(stored.size());
    if (c.broken)
        expected += QStringLiteral("\n**** Broken by user ****\n");
    EXPECT_EQ(view.report.PlainText(), expected);
    ExpectCleanedUp(view);
}

// Abort during B with yes keeps A and B, may keep C, and never starts D. A no carries on, and a
// later yes still breaks the run. A yes during D creates all four yet still reports the break.
INSTANTIATE_TEST_SUITE_P(
    Answers, ImportRunAbort,
    testing::Values(TAbortCase{"yes_after_the_second", {"B"}, {true}, {"A", "B"}, {"D"}, true},
                    TAbortCase{"no_goes_on", {"B"}, {false}, {"A", "B", "C", "D"}, {}, false},
                    TAbortCase{"no_then_a_later_yes", {"A", "B"}, {false, true}, {"A", "B"}, {"D"}, true},
                    TAbortCase{"yes_after_the_last", {"D"}, {true}, {"A", "B", "C", "D"}, {}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ImportRunTest, AnAccountWhoseLoginFailsIsReportedAndTheRunGoesOn)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    std::string note = "hello";
    // The file entry is built from a pointer to note's bytes and their size.
    TPwEntry file{"note.txt", reinterpret_cast<const std::uint8_t*>(note.data()), std::uint32_t(note.size())};
    auto accounts = MakeAccounts({"A", "B", "C", "D"});
    accounts[1]->AddDataFile(&file);
    accounts[1]->SetSourceRow(7);
    accounts[1]->SetSourceLine(9);
    accounts[3]->SetSelected(false);
    // Login calls: 0 finds the safebox, 1 + i is account i's.
    auto wrong = view.login;
    wrong.Password = QStringLiteral("wrong");
    view.loginByCall = {{2, wrong}, {4, wrong}};

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Outcome, TImportOutcome::Finished);
    EXPECT_EQ(result.Ok, 2);
    EXPECT_EQ(result.Errors, 2);
    EXPECT_EQ(TickedTitles(accounts), QStringList{"B"});
    EXPECT_EQ(StoredNames(server, DevServerFixture::kBoxId), (Names{{"A", 1}, {"C", 1}}));
    // Nothing was sent on the session that did not log in.
    EXPECT_EQ(CountRequests(server, "POST", "/safe/boxes/1/records/account"), 2);
    EXPECT_EQ(CountRequests(server, "POST", "/safe/boxes/1/records/file"), 0);
    // Account lines take three tabs after the name and file lines two.
    EXPECT_EQ(view.report.PlainText(), "Imported to Personal\n\nOK:\t\t2\nErrors:\t2\n\nDetails:\n\n"
                                       "B:\t\t\tError: Cannot authenticate username or password\n"
                                       "note.txt:\t\tError: Cannot authenticate username or password\n");
    // Both failures are B's row, as the failed-rows file needs them.
    ASSERT_EQ(view.failedAccounts.size(), 2u);
    for (const TFailedAccount& failed : view.failedAccounts) {
        EXPECT_EQ(failed.Row, 7);
        EXPECT_EQ(failed.Line, 9);
        EXPECT_EQ(failed.Name, QStringLiteral("B"));
    }
    // The account's own failure comes first, and the file's failure text is prefixed with the file
    // name.
    EXPECT_EQ(view.failedAccounts[0].Text, QStringLiteral("Error: Cannot authenticate username or password"));
    EXPECT_EQ(view.failedAccounts[1].Text, QStringLiteral("note.txt: Error: Cannot authenticate username or password"));
}

TEST(ImportRunTest, AttachedFilesFollowTheirAccount)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    std::string small = "key material";
    // One byte over TVmr::kMaxFileSize, so this file must be refused.
    std::string big(std::size_t(TVmr::kMaxFileSize) + 1, 'x');
    TPwEntry smallFile{"C:\\keys\\small.txt", reinterpret_cast<const std::uint8_t*>(small.data()),
                       std::uint32_t(small.size())};
    TPwEntry bigFile{"big.bin", reinterpret_cast<const std::uint8_t*>(big.data()), std::uint32_t(big.size())};
    auto accounts = MakeAccounts({"Keys"});
    accounts[0]->AddDataFile(&smallFile);
    accounts[0]->AddDataFile(&bigFile);

    const auto result = RunImport(view, accounts);

    EXPECT_EQ(result.Ok, 1);
    EXPECT_EQ(result.Errors, 1);
    EXPECT_TRUE(TickedTitles(accounts).isEmpty());
    const auto stored = server.records(DevServerFixture::kBoxId);
    // The account record, then its small file; the oversize file left no record.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].kind, "file");
    EXPECT_EQ(stored[1].uploadBytes, small);
    // The account counts as done while the refused file counts as an error, so the progress line
    // shows 1 OK and 1 error.
    EXPECT_TRUE(view.events.contains("progress '1 of 1: Keys' 1 1"));
    EXPECT_TRUE(
        view.report.PlainText().endsWith("Details:\n\nbig.bin:\t\tError: File size exceeded limit (15000000)\n"));
}

TEST(ImportRunTest, AnExceptionStillCleansUpAndTravelsOn)
{
    DevServerFixture server;
    TFakeImportView view;
    LogInAsAlice(view, server, QStringLiteral("Personal"));
    // The "event" step follows each account's result (see the trace above), so the throw lands
    // once Mail's result has been taken.
    view.onEvent = [] { throw EListError(QStringLiteral("boom")); };
    auto accounts = MakeAccounts({"Mail", "Bank"});

    // The exception reaches the caller after the clean-up has run.
    EXPECT_THROW(RunImport(view, accounts), EListError);

    EXPECT_EQ(view.finishCalls, 0);
    // Bank may have been sent while Mail's result was taken; either way the list knows.
    const Names stored = StoredNames(server, DevServerFixture::kBoxId);
    EXPECT_EQ(stored.count("Mail"), 1u);
    // Bank stays ticked exactly when the server does not hold it.
    EXPECT_EQ(TickedTitles(accounts), stored.count("Bank") == 1 ? QStringList() : QStringList{"Bank"});
    ExpectCleanedUp(view);
}

} // namespace
