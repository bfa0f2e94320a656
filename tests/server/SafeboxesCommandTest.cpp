/*
 * Runs the command-line tool's safeboxes command as a child process against the development server
 * and checks its exit code, standard output and standard error. Safeboxes hands the password over
 * only through VMR_PASSWORD in the environment and collects the run into a TRun. A whole listing
 * prints one "id<TAB>label" line per safebox in list order and exits 0. Failures after the
 * arguments are accepted exit 1, argument errors exit 2, a partial listing is printed before its
 * error, and the password never appears in the error text. The last test runs the tool under an
 * address-space limit.
 */
#include "tests/server/QtPrinters.h"
#include "tests/support/CliProcess.h"
#include "tests/support/DevServerFixture.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <map>

#include <sys/resource.h>
#include <string>


namespace {

// Outcome of one run: the exit code and both output streams decoded as UTF-8.
struct TRun
{
    int Exit = -1;
    QString Out;
    QString Err;
};

// Runs csvtovmr-cli safeboxes with the password in the environment (or none).
TRun Safeboxes(const QStringList& args, const QString& password)
{
    // The inherited VMR_PASSWORD is removed first so a value from the test's own environment never
    // reaches the child. A null password leaves the variable unset, while an empty one is still
    // set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VMR_PASSWORD");
    if (!password.isNull())
        environment.insert("VMR_PASSWORD", password);
    const TCliRun run = RunCliProcess(QStringList{"safeboxes"} + args, environment);
    return {run.ExitCode, QString::fromUtf8(run.Out), QString::fromUtf8(run.Err)};
}

TEST(SafeboxesCommand, PrintsIdTabLabelInListOrder)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    // --cacert names the fixture's CA, which the system store does not trust, so the TLS login can
    // succeed.
    const TRun run = Safeboxes({"--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser,
                                "--cacert", QString::fromStdString(DevServerFixture::caFile())},
                               DevServerFixture::kPassword);
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    // The separator between name and owner is written here as its UTF-8 bytes.
    EXPECT_EQ(run.Out,
              QString::fromUtf8("1\tPersonal\n2\tShared \xe2\x97\x8f Jane Doe\n11\tTeam/Web\n13\tTeam/Ops/Servers\n"));
    EXPECT_EQ(run.Err, "");
    // Logged in as the safebox button does: the listing carries an empty access code.
    EXPECT_EQ(server.lastRequest().headerValues("VMR-Access-Code"), std::vector<std::string>{""});
}

// Logs in with a domain and a domain user; only the first output line is checked.
TEST(SafeboxesCommand, DomainLogin)
{
    DevServerFixture server;
    const TRun run = Safeboxes({"--url", QString::fromStdString(server.baseUrl()), "--domain",
                                DevServerFixture::kDomain, "--user", DevServerFixture::kDomainUser},
                               DevServerFixture::kDomainPassword);
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith("1\tPersonal\n")) << run.Out.toStdString();
}

// A null Password means the variable stays unset. Exit and ErrStart are the expected exit code and
// the start of standard error.
struct TFailureCase
{
    const char* Name;
    QStringList Args; // "URL" stands for the server's URL
    QString Password;
    int Exit;
    QString ErrStart;
};

class SafeboxesCommandFailures : public ::testing::TestWithParam<TFailureCase>
{
};

TEST_P(SafeboxesCommandFailures, ExitCodeAndMessage)
{
    const TFailureCase& c = GetParam();
    DevServerFixture server;
    QStringList args = c.Args;
    args.replaceInStrings("URL", QString::fromStdString(server.baseUrl()));
    const TRun run = Safeboxes(args, c.Password);
    EXPECT_EQ(run.Exit, c.Exit);
    EXPECT_TRUE(run.Err.startsWith(c.ErrStart)) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "");
    // The password never shows in the output.
    if (!c.Password.isEmpty()) {
        EXPECT_FALSE(run.Err.contains(c.Password));
    }
}

// Exit 1 covers a refused login, a loopback port where nothing listens (only the start of the
// message is fixed), and no password with no terminal to ask on. Exit 2 covers a --password flag,
// a missing --url or --user, and plain http to an address that is not the local machine.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeboxesCommandFailures,
    ::testing::Values(TFailureCase{"WrongPassword",
                                   {"--url", "URL", "--user", "alice"},
                                   "wrong-pass",
                                   1,
                                   "Connection error: Cannot authenticate username or password\n"},
                      TFailureCase{"NoServer",
                                   {"--url", "127.0.0.1:1", "--user", "alice"},
                                   "pw",
                                   1,
                                   "Connection error: The server refused the connection: nothing accepts connections "
                                   "at 127.0.0.1 port 1 ("},
                      TFailureCase{"NoPasswordAndNoTerminal",
                                   {"--url", "URL", "--user", "alice"},
                                   QString(),
                                   1,
                                   "csvtovmr-cli safeboxes: no password"},
                      TFailureCase{"PasswordOnTheCommandLine",
                                   {"--url", "URL", "--user", "alice", "--password", "pw"},
                                   QString(),
                                   2,
                                   "csvtovmr-cli safeboxes: the password is never given on the command line"},
                      TFailureCase{"NoUrl", {"--user", "alice"}, "pw", 2, "csvtovmr-cli safeboxes: --url is missing"},
                      TFailureCase{"PlainHttpToAnotherMachine",
                                   {"--url", "http://192.0.2.1/", "--user", "alice"},
                                   "pw",
                                   2,
                                   "csvtovmr-cli safeboxes: http://192.0.2.1/ is plain http to another machine"},
                      TFailureCase{"NoUser", {"--url", "URL"}, "pw", 2, "csvtovmr-cli safeboxes: --user is missing"}),
    [](const auto& info) { return info.param.Name; });

// Replies maps "METHOD path" to a canned reply. Out and Err are the exact expected streams, with
// Err empty for a run that succeeds.
struct TListingCase
{
    const char* Name;
    std::map<std::string, vmrdev::TCannedReply> Replies;
    QString Out;
    QString Err;
};

class SafeboxesCommandListing : public ::testing::TestWithParam<TListingCase>
{
};

// What was listed is printed, but a listing that is not whole is a failure;
// text from the server reaches the terminal with its control characters shown.
TEST_P(SafeboxesCommandListing, FailuresAndServerTextAreShown)
{
    const TListingCase& c = GetParam();
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    faults.cannedReplies = c.Replies;
    server.setFaults(faults);
    const TRun run = Safeboxes({"--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser},
                               DevServerFixture::kPassword);
    // The exit code is 0 exactly when no error text is expected, and 1 otherwise.
    EXPECT_EQ(run.Exit, c.Err.isEmpty() ? 0 : 1);
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, c.Err);
}

// A 500 on container 12 still prints the three safeboxes found before it, then the status line
// with the code in parentheses. A top-level reply that is not JSON prints nothing and reports 999.
// Control characters in a name, including CR, LF and a code point above 0x7F, are printed as \x
// and two hex digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeboxesCommandListing,
    ::testing::Values(
        TListingCase{"ContainerFails",
                     {{"GET /safe/boxes/12/boxes", {500, {}, "x"}}},
                     QString::fromUtf8("1\tPersonal\n2\tShared \xe2\x97\x8f Jane Doe\n11\tTeam/Web\n"),
                     "csvtovmr-cli safeboxes: Cannot list the safeboxes: HTTP/1.1 500 Internal Server Error (500)\n"},
        TListingCase{"NotJson",
                     {{"GET /safe/boxes", {200, {}, "\x1f\x8b garbage"}}},
                     "",
                     "csvtovmr-cli safeboxes: Cannot list the safeboxes: The safebox list reply is not a JSON "
                     "object (999)\n"},
        TListingCase{"EscapesInLabels",
                     {{"GET /safe/boxes",
                       {200, {}, R"({"safeboxes":[{"id":4,"name":"A\u001b[2J\rB\nC\u009b","ownerName":"","type":"SAFEBOX"}]})"}}},
                     "4\tA\\x1b[2J\\x0dB\\x0aC\\x9b\n",
                     ""}),
    [](const auto& info) { return info.param.Name; });

// A container with an 8 MB name and 150,000 safeboxes, each reply under the
// reply cap: under a memory limit the command still ends with a clear failure.
TEST(SafeboxesCommand, ALabelBombEndsClearlyUnderAMemoryLimit)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory, so no address-space limit can be set";
#endif
    // The same data as the LongContainerName case of ListingBombs, sent to the tool instead of to
    // a session.
    std::string leaves;
    for (int i = 0; i < 150000; ++i)
        leaves += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(100 + i) +
                  R"(,"name":"b","ownerName":"","type":"SAFEBOX"})";
    DevServerFixture server;
    vmrdev::TFaultSettings faults;
    faults.cannedReplies["GET /safe/boxes"] = {
        200, {}, R"({"safeboxes":[{"id":5,"name":")" + std::string(8000000, 'n') + R"(","ownerName":"","type":"G"}]})"};
    faults.cannedReplies["GET /safe/boxes/5/boxes"] = {200, {}, R"({"safeboxes":[)" + leaves + "]}"};
    server.setFaults(faults);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VMR_PASSWORD", DevServerFixture::kPassword);
    QProcess process;
    process.setProcessEnvironment(environment);
    // Runs in the child before the tool starts. setsid puts it in a new session without the test's
    // controlling terminal. The address space is capped at 1536 << 20 bytes (1.5 GiB) for both
    // soft and hard limits, so an allocation past it fails inside the tool instead of exhausting
    // the machine.
    process.setChildProcessModifier([] {
        ::setsid();
        const rlimit limit{rlim_t(1536) << 20, rlim_t(1536) << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(CSVTOVMR_CLI), {"safeboxes", "--url", QString::fromStdString(server.baseUrl()),
                                                 "--user", DevServerFixture::kUser});
    // Closes the child's standard input so it reads end of input rather than waiting on the test.
    process.closeWriteChannel();
    // Gives the tool up to 120 seconds; the test stops here if it runs longer.
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // A normal exit with code 1 means the tool reported the bound itself rather than being ended
    // by a signal.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(err.contains("The safebox list is too large")) << err.left(300).toStdString();
}

} // namespace
