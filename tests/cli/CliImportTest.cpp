#include "tests/support/CliProcess.h"
#include "tests/support/DevServerFixture.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace {

using TRun = TCliRun;

struct TCliSetup
{
    QStringList Args;
    QByteArray Input = QByteArray();
    QString Password = QString::fromLatin1(DevServerFixture::kPassword);
    QString AccessKey = QString::fromLatin1(DevServerFixture::kAccessKey);
    bool WithSecrets = true;
};

TRun RunCli(const TCliSetup& setup)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VMR_PASSWORD"));
    environment.remove(QStringLiteral("VMR_ACCESS_KEY"));
    if (setup.WithSecrets) {
        environment.insert(QStringLiteral("VMR_PASSWORD"), setup.Password);
        environment.insert(QStringLiteral("VMR_ACCESS_KEY"), setup.AccessKey);
    }
    return RunCliProcess(QStringList{"import"} + setup.Args, environment, setup.Input);
}

class CliImport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FCsv = FDir.filePath(QStringLiteral("accounts.csv"));
        QFile file(FCsv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name;Login;Password\nMail;jan;pw-mail\nBank;jnovak;pw-bank\n");
    }

    QStringList ImportArgs(const DevServerFixture& server, const QString& safebox = QStringLiteral("Personal")) const
    {
        const QStringList csv{FCsv, "--separator", "semicolon", "--first-row", "2", "--name",
                              "A",  "--login",     "B",         "--password",  "C"};
        const QStringList login{
            "--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser, "--safebox", safebox};
        return csv + login;
    }

    static void ExpectNoSecrets(const TRun& run)
    {
        for (const char* secret : {DevServerFixture::kPassword, DevServerFixture::kAccessKey}) {
            EXPECT_FALSE(run.Out.contains(secret)) << secret;
            EXPECT_FALSE(run.Err.contains(secret)) << secret;
        }
    }

    QTemporaryDir FDir;
    QString FCsv;
};

TEST_F(CliImport, ImportsEveryAccountAndPrintsTheReport)
{
    DevServerFixture server;
    const TRun run = RunCli({ImportArgs(server) << "--yes"});

    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out.toStdString(), "Imported to Personal\n\nOK:\t\t2\nErrors:\t0\n\nDetails:\n\n");
    EXPECT_EQ(run.Err, QByteArray());
    // Several sessions at once may store them in either order.
    std::map<std::string, std::string> passwords;
    for (const auto& record : server.records(DevServerFixture::kBoxId))
        passwords[record.field("name").value_or("")] = record.field("password").value_or("");
    EXPECT_EQ(passwords, (std::map<std::string, std::string>{{"Bank", "pw-bank"}, {"Mail", "pw-mail"}}));
    ExpectNoSecrets(run);
}

TEST_F(CliImport, SessionsTakeANumberFromOneToSixteen)
{
    DevServerFixture server;
    for (const char* wrong : {"0", "17", "four"}) {
        const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--sessions", wrong}});
        EXPECT_EQ(run.ExitCode, 2) << wrong;
        EXPECT_TRUE(run.Err.contains("--sessions takes a number from 1 to 16")) << run.Err.toStdString();
    }
    EXPECT_TRUE(server.records().empty());

    const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--sessions", "16"}});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(server.records(DevServerFixture::kBoxId).size(), 2u);
}

TEST_F(CliImport, FailedAccountsAreListedAndExitThree)
{
    DevServerFixture server;
    ASSERT_EQ(RunCli({ImportArgs(server) << "--yes"}).ExitCode, 0);

    const TRun again = RunCli({ImportArgs(server) << "--yes"});

    EXPECT_EQ(again.ExitCode, 3) << again.Err.toStdString();
    EXPECT_EQ(again.Out.toStdString(), "Imported to Personal\n\nOK:\t\t0\nErrors:\t2\n\nDetails:\n\n"
                                       "Mail:\t\t\tAccount name is not unique\n"
                                       "Bank:\t\t\tAccount name is not unique\n");
    EXPECT_EQ(server.records(DevServerFixture::kBoxId).size(), 2u);
    ExpectNoSecrets(again);
}

TEST_F(CliImport, TheQuestionIsAnsweredOnStandardInput)
{
    DevServerFixture server;
    const TRun no = RunCli({ImportArgs(server), "n\n"});
    EXPECT_EQ(no.ExitCode, 1);
    EXPECT_TRUE(no.Err.startsWith("Import accounts to \"Personal\" safebox? [y/N] \n")) << no.Err.toStdString();
    EXPECT_TRUE(no.Out.isEmpty());
    EXPECT_TRUE(server.records().empty());

    const TRun yes = RunCli({ImportArgs(server), "y\n"});
    EXPECT_EQ(yes.ExitCode, 0) << yes.Err.toStdString();
    EXPECT_EQ(server.records().size(), 2u);
}

struct TNoStartCase
{
    const char* label;
    std::function<void(TCliSetup&, const DevServerFixture&)> change;
    TTlsVariant tls;
    std::string err;
};

class CliImportCannotStart : public CliImport, public testing::WithParamInterface<TNoStartCase>
{
};

TEST_P(CliImportCannotStart, ExitsOneWithTheReason)
{
    const auto& c = GetParam();
    DevServerFixture server(DevServerFixture::testVaultJson(), c.tls);
    TCliSetup setup{ImportArgs(server) << "--yes"};
    c.change(setup, server);

    const TRun run = RunCli(setup);

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    EXPECT_EQ(run.Err.left(qsizetype(c.err.size())).toStdString(), c.err);
    EXPECT_TRUE(server.records().empty());
    ExpectNoSecrets(run);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CliImportCannotStart,
    testing::Values(
        TNoStartCase{"wrong_password", [](auto& setup, const auto&) { setup.Password = QStringLiteral("wrong"); },
                     TTlsVariant::None, "Connection error: Cannot authenticate username or password\n"},
        TNoStartCase{"unknown_safebox",
                     [](auto& setup, const auto&) { setup.Args.replace(setup.Args.indexOf("Personal"), "Nope"); },
                     TTlsVariant::None, "Cannot find \"Nope\" safebox?\n"},
        TNoStartCase{"no_secrets_and_no_terminal", [](auto& setup, const auto&) { setup.WithSecrets = false; },
                     TTlsVariant::None, "csvtovmr-cli import: no password: set VMR_PASSWORD"},
        TNoStartCase{"untrusted_certificate", [](auto&, const auto&) {}, TTlsVariant::Good, "Connection error: "}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CliImport, TrustsTheGivenCertificateAuthority)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    const QString caFile = QString::fromStdString(DevServerFixture::caFile());
    const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--cacert", caFile}});

    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(server.records().size(), 2u);
}

TEST_F(CliImport, SecretsAreRefusedOnTheCommandLine)
{
    DevServerFixture server;
    const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--access-key", "visible"}});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
