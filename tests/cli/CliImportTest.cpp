/*
 * Exercises the tool's import command end to end against a local development server fixture. For
 * each test, a fixture writes a small semicolon CSV, ImportArgs builds the mapping and login
 * options, and RunCli starts the tool with its secrets only in the environment. As these tests
 * expect, the exit code is 0 on success, 1 when the import cannot start or is declined, 2 for bad
 * usage and 3 when some accounts fail. The tests also cover the confirmation question, safebox
 * lookup, TLS trust, refusals before any request, unwritable output, and the --failed-rows file
 * that lets failed records be imported again.
 */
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

#include <fcntl.h>
#include <unistd.h>

namespace {

using TRun = TCliRun;

// Input is written to the tool's standard input. Password and AccessKey default to the fixture's
// own, so the login succeeds unless a case changes them; WithSecrets false leaves both variables
// unset.
struct TCliSetup
{
    QStringList Args;
    QByteArray Input = QByteArray();
    QString Password = QString::fromLatin1(DevServerFixture::kPassword);
    QString AccessKey = QString::fromLatin1(DevServerFixture::kAccessKey);
    bool WithSecrets = true;
};

// Both variables are removed first so values from the shell running the tests cannot reach a case
// that runs without secrets.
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
    // Each test gets a fresh temporary directory and a CSV holding a header line and two accounts,
    // Mail and Bank.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FCsv = FDir.filePath(QStringLiteral("accounts.csv"));
        QFile file(FCsv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Name;Login;Password\nMail;jan;pw-mail\nBank;jnovak;pw-bank\n");
    }

    // Maps columns A, B and C to name, login and password, starting at row 2 to pass the header.
    // Some tests edit the returned list by finding "Personal", "--safebox" or "--first-row" and
    // the slot after it. The CSV path must therefore stay first, and each value must follow its
    // option.
    QStringList ImportArgs(const DevServerFixture& server, const QString& safebox = QStringLiteral("Personal")) const
    {
        const QStringList csv{FCsv, "--separator", "semicolon", "--first-row", "2", "--name",
                              "A",  "--login",     "B",         "--password",  "C"};
        const QStringList login{
            "--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser, "--safebox", safebox};
        return csv + login;
    }

    // Neither secret may appear on either output stream, not even inside an error message.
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

// Both accounts are stored with their passwords, and standard error stays completely empty.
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

// Zero, 17 and a non-number are each refused with exit 2 before anything is stored, while 16, the
// top of the range, imports both accounts.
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
    // The first import stores Mail and Bank, so the second finds both names taken.
    ASSERT_EQ(RunCli({ImportArgs(server) << "--yes"}).ExitCode, 0);

    const TRun again = RunCli({ImportArgs(server) << "--yes"});

    // Each account is rejected, so the run exits 3, and the details list every failed name with
    // the server's reason. Still only two records exist.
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
    // Without --yes, the question is written to standard error and the answer is read from the
    // Input field, here "n".
    const TRun no = RunCli({ImportArgs(server), "n\n"});
    EXPECT_EQ(no.ExitCode, 1);
    EXPECT_TRUE(no.Err.startsWith("Import accounts to \"Personal\" safebox? [y/N] \n")) << no.Err.toStdString();
    EXPECT_TRUE(no.Out.isEmpty());
    EXPECT_TRUE(server.records().empty());

    const TRun yes = RunCli({ImportArgs(server), "y\n"});
    EXPECT_EQ(yes.ExitCode, 0) << yes.Err.toStdString();
    EXPECT_EQ(server.records().size(), 2u);
}

// label names the generated test, and change edits the setup or the server before the run. tls
// chooses the server's transport, and err is the expected start of standard error.
struct TNoStartCase
{
    const char* label;
    std::function<void(TCliSetup&, DevServerFixture&)> change;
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
    // Applied after the defaults are built, so each case differs from a working import in one
    // respect only.
    c.change(setup, server);

    const TRun run = RunCli(setup);

    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
    // Only the prefix is compared, so detail after "Connection error: ", such as TLS error text,
    // does not matter.
    EXPECT_EQ(run.Err.left(qsizetype(c.err.size())).toStdString(), c.err);
    EXPECT_TRUE(server.records().empty());
    ExpectNoSecrets(run);
}

// In untrusted_certificate, the server speaks TLS but no --cacert is given. In the "ers" case, the
// name matches no label exactly but is contained in two, which are listed with their ids. In every
// case, the server must hold no records and no secret may be printed.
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
        TNoStartCase{"untrusted_certificate", [](auto&, const auto&) {}, TTlsVariant::Good, "Connection error: "},
        // "Personal" was listed, but a container was not: nothing is guessed.
        TNoStartCase{"a_container_cannot_be_listed",
                     [](auto&, auto& server) {
                         // A canned 503 reply makes the listing of container 12 fail, and the tool
                         // stops rather than choosing among the safeboxes it already saw.
                         vmrdev::TFaultSettings faults;
                         faults.cannedReplies["GET /safe/boxes/12/boxes"] = {503, {}, ""};
                         server.setFaults(faults);
                     },
                     TTlsVariant::None, "Cannot list the safeboxes: HTTP/1.1 503 Service Unavailable\n"},
        TNoStartCase{"only_labels_that_contain_the_name",
                     [](auto& setup, const auto&) { setup.Args.replace(setup.Args.indexOf("Personal"), "ers"); },
                     TTlsVariant::None,
                     "No safebox is named \"ers\"; these contain it (give the id of the one you mean):\n"
                     "  1\tPersonal\n  13\tTeam/Ops/Servers\n"},
        TNoStartCase{"an_id_that_is_not_listed",
                     [](auto& setup, const auto&) {
                         // Turns "--safebox Personal" into "--safebox-id 12" in place, keeping
                         // every other argument where it was.
                         const qsizetype at = setup.Args.indexOf("--safebox");
                         setup.Args[at] = "--safebox-id";
                         setup.Args[at + 1] = "12";
                     },
                     TTlsVariant::None, "Cannot find \"12\" safebox?\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CliImport, TrustsTheGivenCertificateAuthority)
{
    // The same TLS server that is refused in untrusted_certificate is accepted once --cacert names
    // the fixture's CA file.
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    const QString caFile = QString::fromStdString(DevServerFixture::caFile());
    const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--cacert", caFile}});

    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(server.records().size(), 2u);
}

// Two safeboxes labelled "Team": the name alone is refused with both ids, and
// the id then says which one.
TEST_F(CliImport, EqualLabelsNeedTheId)
{
    // Label matching ignores case, so "TEAM" matches both 21 and 22; both are listed and nothing
    // is imported.
    DevServerFixture server(DevServerFixture::vaultWithSafeboxes(
        R"([{"id":21,"name":"Team","ownerName":"","type":"SAFEBOX"},
            {"id":22,"name":"team","ownerName":"","type":"SAFEBOX"}])"));
    const TRun byName = RunCli({ImportArgs(server, QStringLiteral("TEAM")) << "--yes"});
    EXPECT_EQ(byName.ExitCode, 1);
    EXPECT_EQ(byName.Err.toStdString(), "More than one safebox is named \"TEAM\" (give the id of the one you mean):\n"
                                        "  21\tTeam\n  22\tteam\n");
    EXPECT_TRUE(server.records().empty());

    // The empty name marks the slot to fill with 22. No other argument is empty, so
    // indexOf(QString()) finds exactly that one.
    QStringList args = ImportArgs(server, QString());
    args.replace(args.indexOf("--safebox"), "--safebox-id");
    args.replace(args.indexOf(QString()), "22");
    const TRun byId = RunCli({args << "--yes"});
    EXPECT_EQ(byId.ExitCode, 0) << byId.Err.toStdString();
    // The report names the label of the safebox used.
    EXPECT_TRUE(byId.Out.startsWith("Imported to team\n")) << byId.Out.toStdString();
    // Only safebox 22 gets the accounts; 21 stays empty.
    EXPECT_EQ(server.records(22).size(), 2u);
    EXPECT_TRUE(server.records(21).empty());
}

struct TNothingCase
{
    const char* label;
    QByteArray file;
    QStringList options;
};

class CliImportNothingToSend : public CliImport, public testing::WithParamInterface<TNothingCase>
{
};

TEST_P(CliImportNothingToSend, SaysSoBeforeLoggingIn)
{
    DevServerFixture server;
    // Overwrites the fixture's CSV with the case's content.
    QFile file(FCsv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().file);
    file.close();
    const QStringList login{"--url", QString::fromStdString(server.baseUrl()), "--user", DevServerFixture::kUser,
                            "--safebox", "Personal", "--yes"};
    const TRun run = RunCli({QStringList{FCsv} + GetParam().options + login});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Err.startsWith("csvtovmr-cli import: nothing to import")) << run.Err.toStdString();
    // No request at all reaches the server, so "nothing to import" is decided before logging in.
    EXPECT_TRUE(server.requests().empty());
}

// The three cases are a file with no bytes, a row with no column option to map any field, and a
// first row past the end of a one-line file.
INSTANTIATE_TEST_SUITE_P(Cases, CliImportNothingToSend,
                         testing::Values(TNothingCase{"empty_file", "", {"--name", "A"}},
                                         TNothingCase{"no_columns", "Mail;jan\n", {}},
                                         TNothingCase{"range_past_the_end", "Mail;jan\n", {"--name", "A", "--first-row",
                                                                                          "5"}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(CliImport, PlainHttpToAnotherMachineNeedsConsent)
{
    DevServerFixture server;
    QStringList args = ImportArgs(server) << "--yes";
    // Replaces the fixture's URL with plain http to another host. The run is refused with exit 2,
    // and the message points to --allow-http.
    args[args.indexOf("--url") + 1] = "http://192.0.2.1:8080/";
    const TRun run = RunCli({args});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains("--allow-http")) << run.Err.toStdString();
}

// Two ways standard output can fail: a device that reports a full disk on every write, and a pipe
// whose read end is closed.
enum class TSink
{
    FullDisk,
    ClosedPipe
};

// Runs a command with standard output going where nothing can be written.
int RunIntoBrokenOutput(const QStringList& args, TSink sink)
{
    // The read end is closed in this process before the child starts, so the child's writes to the
    // write end have no reader. The value -2 means no pipe could be made.
    int pipeEnds[2] = {-1, -1};
    if (sink == TSink::ClosedPipe) {
        if (pipe(pipeEnds) != 0)
            return -2;
        close(pipeEnds[0]);
    }
    // /dev/full fails every write with "no space left on device".
    const int target = sink == TSink::ClosedPipe ? pipeEnds[1] : open("/dev/full", O_WRONLY | O_CLOEXEC);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VMR_PASSWORD"), QString::fromLatin1(DevServerFixture::kPassword));
    environment.insert(QStringLiteral("VMR_ACCESS_KEY"), QString::fromLatin1(DevServerFixture::kAccessKey));
    QProcess process;
    process.setProcessEnvironment(environment);
    // Runs in the child before the tool starts. setsid moves it into a new session without a
    // controlling terminal, and dup2 points standard output at target in place of the channel
    // QProcess set up.
    process.setChildProcessModifier([target] {
        ::setsid();
        ::dup2(target, STDOUT_FILENO);
    });
    process.start(QStringLiteral(CSVTOVMR_CLI), args);
    // Closing the write channel gives the child end of input at once, so it cannot wait on
    // standard input.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    // Closes this process's copy of the descriptor once the child is done.
    close(target);
    // A crash, including death by a signal, becomes -1, so it cannot pass for exit code 1.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST_F(CliImport, OutputThatCannotBeWrittenFailsEveryCommand)
{
    DevServerFixture server;
    const QString url = QString::fromStdString(server.baseUrl());
    // Import, load, a safebox listing and plain help each write to standard output.
    const QList<QStringList> commands{
        QStringList{"import"} + ImportArgs(server) << "--yes",
        {"load", FCsv, "--separator", "semicolon", "--name", "A"},
        {"safeboxes", "--url", url, "--user", DevServerFixture::kUser},
        {"--help"},
    };
    for (const TSink sink : {TSink::FullDisk, TSink::ClosedPipe}) {
        for (const QStringList& command : commands)
            EXPECT_EQ(RunIntoBrokenOutput(command, sink), 1) << command.join(' ').toStdString() << int(sink);
    }
}

TEST_F(CliImport, SecretsAreRefusedOnTheCommandLine)
{
    DevServerFixture server;
    // Giving the access key as an argument is refused with exit 2 before any request is made.
    const TRun run = RunCli({ImportArgs(server) + QStringList{"--yes", "--access-key", "visible"}});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(server.requests().empty());
}

QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    // "<missing>" makes an absent file show up in the failure message rather than compare like
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The records a run fails (a one-line record, one over two lines and the last,
// without a final line break) are saved, and that file imports those accounts
// alone into a server that takes them.
TEST_F(CliImport, FailedRowsImportAgainAndNothingElse)
{
    // CRLF line ends, a quoted note spanning two lines and a last record without a line break test
    // that failed records are copied byte for byte.
    const QByteArray header = "Name;Login;Password;Notes\r\n";
    const QByteArray mail = "Mail;jan;pw-mail;one\r\n";
    const QByteArray bank = "Bank;jn;pw-bank;\"two\r\nlines\"\r\n";
    const QByteArray wiki = "Wiki;w;pw-wiki;x\n";
    const QByteArray last = "Last;l;pw-last;\"end\"";
    for (const bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader ? "header" : "no header");
        const QString source = FDir.filePath(QStringLiteral("source.csv"));
        const QString failed = FDir.filePath(QStringLiteral("failed.csv"));
        const QString taken = FDir.filePath(QStringLiteral("taken.csv"));
        for (const auto& [name, bytes] : {std::pair{source, (withHeader ? header : QByteArray()) + mail + bank + wiki + last},
                                          std::pair{taken, QByteArray("Bank;x\nWiki;x\nLast;x\n")}}) {
            QFile file(name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const auto args = [&](const QString& file, const DevServerFixture& server) {
            QStringList list = ImportArgs(server) << "--yes" << "--note" << "D";
            // The first element is the CSV path, because ImportArgs puts it first.
            list[0] = file;
            // The first row is 2 when the source has a header and 1 when it does not.
            list[list.indexOf("--first-row") + 1] = withHeader ? "2" : "1";
            return list;
        };

        DevServerFixture server;
        TCliSetup takeNames{args(taken, server)};
        // taken.csv has no header, so it always starts at row 1.
        takeNames.Args[takeNames.Args.indexOf("--first-row") + 1] = "1";
        ASSERT_EQ(RunCli(takeNames).ExitCode, 0);
        const TRun run = RunCli({args(source, server) << "--failed-rows" << failed});
        EXPECT_EQ(run.ExitCode, 3) << run.Err.toStdString();
        // The failed file repeats the header, if any, and then the exact bytes of each failed
        // record, with the CRLF inside quotes and the missing final break.
        EXPECT_EQ(ReadAll(failed), (withHeader ? header : QByteArray()) + bank + wiki + last);
        const QByteArray firstLine = withHeader ? "3" : "2";
        EXPECT_EQ(ReadAll(FDir.filePath(QStringLiteral("failed.reasons.txt"))),
                  "Line " + firstLine + "\tBank\tAccount name is not unique\n"
                  "Line " + QByteArray::number(firstLine.toInt() + 2) + "\tWiki\tAccount name is not unique\n"
                  "Line " + QByteArray::number(firstLine.toInt() + 3) + "\tLast\tAccount name is not unique\n");

        // A new, empty server accepts every name, so the failed file alone must import cleanly.
        DevServerFixture fixed;
        const TRun again = RunCli({args(failed, fixed)});
        EXPECT_EQ(again.ExitCode, 0) << again.Err.toStdString();
        // Several sessions at once: the server may take them in any order.
        std::map<std::string, std::string> passwords;
        for (const auto& record : fixed.records(DevServerFixture::kBoxId))
            passwords[record.field("name").value_or("")] = record.field("password").value_or("");
        const std::map<std::string, std::string> expected{
            {"Bank", "pw-bank"}, {"Wiki", "pw-wiki"}, {"Last", "pw-last"}};
        EXPECT_EQ(passwords, expected);
        // Exactly three records: Mail, which succeeded the first time, is not sent again.
        EXPECT_EQ(fixed.records().size(), 3u);
    }
}

TEST_F(CliImport, FailedRowsFileIsLeftAloneWhenNothingFailed)
{
    DevServerFixture server;
    const QString failed = FDir.filePath(QStringLiteral("failed.csv"));
    {
        QFile file(failed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    // Every account succeeds, so the existing file keeps its content and no reasons file appears.
    const TRun run = RunCli({ImportArgs(server) << "--yes" << "--failed-rows" << failed});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(ReadAll(failed), "kept");
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("failed.reasons.txt"))));
}

} // namespace
