#include "tests/server/QtPrinters.h"
#include "tests/support/CliProcess.h"
#include "tests/support/DevServerFixture.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>


namespace {

struct TRun
{
    int Exit = -1;
    QString Out;
    QString Err;
};

// Runs csvtovmr-cli safeboxes with the password in the environment (or none).
TRun Safeboxes(const QStringList& args, const QString& password)
{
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
    const TRun run = Safeboxes({"--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser,
                                "--cacert", QString::fromStdString(DevServerFixture::caFile())},
                               DevServerFixture::kPassword);
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out,
              QString::fromUtf8("1\tPersonal\n2\tShared \xe2\x97\x8f Jane Doe\n11\tTeam/Web\n13\tTeam/Ops/Servers\n"));
    EXPECT_EQ(run.Err, "");
    // Logged in as the safebox button does: the listing carries an empty access code.
    EXPECT_EQ(server.lastRequest().headerValues("VMR-Access-Code"), std::vector<std::string>{""});
}

TEST(SafeboxesCommand, DomainLogin)
{
    DevServerFixture server;
    const TRun run = Safeboxes({"--url", QString::fromStdString(server.baseUrl()), "--domain",
                                DevServerFixture::kDomain, "--user", DevServerFixture::kDomainUser},
                               DevServerFixture::kDomainPassword);
    EXPECT_EQ(run.Exit, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith("1\tPersonal\n")) << run.Out.toStdString();
}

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
                      TFailureCase{"NoUser", {"--url", "URL"}, "pw", 2, "csvtovmr-cli safeboxes: --user is missing"}),
    [](const auto& info) { return info.param.Name; });

} // namespace
