/*
 * Runs the built development server as a child process and checks what only a real process shows.
 * These are records kept across a SIGTERM stop and a SIGKILL through the state file, the refusal
 * of unusable state files, and HTTPS serving. TServerProcess starts the program, takes the first
 * line it prints as its base URL, and stops it when it goes out of scope; TApiClient then talks to
 * that URL. Each test works in its own QTemporaryDir, so no state file is shared between tests.
 */
#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs vmr-devserver and reads the URL it prints; terminates it on destruction.
class TServerProcess
{
public:
    explicit TServerProcess(const QStringList& args)
    {
        FProcess.start(QStringLiteral(VMR_DEVSERVER_EXE), args);
        // Both waits are capped at ten seconds. A program that fails to start or prints nothing
        // leaves the URL empty, which the tests check.
        if (FProcess.waitForStarted(10000) && FProcess.waitForReadyRead(10000)) {
            FUrl = QString::fromUtf8(FProcess.readLine()).trimmed().toStdString();
        }
    }
    ~TServerProcess() { stop(); }

    const std::string& url() const { return FUrl; }
    // SIGTERM, as an interactive user's Ctrl+C or a service manager would send.
    int stop()
    {
        // A process that has already exited gets no signal, and its exit code is returned as it
        // stands; this is how a refused start yields 1.
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            FProcess.waitForFinished(10000);
        }
        return FProcess.exitCode();
    }
    // SIGKILL: no chance to save anything on the way out.
    void kill()
    {
        FProcess.kill();
        FProcess.waitForFinished(10000);
    }
    QByteArray errors() { return FProcess.readAllStandardError(); }

private:
    QProcess FProcess;
    std::string FUrl;
};

TEST(ExecutableTest, KeepsRecordsAcrossARestartThroughTheStateFile)
{
    QTemporaryDir dir;
    const QString vaultFile = dir.filePath("vault.json");
    const QString stateFile = dir.filePath("state.json");
    QFile vault(vaultFile);
    ASSERT_TRUE(vault.open(QIODevice::WriteOnly));
    vault.write(QByteArray::fromStdString(DevServerFixture::testVaultJson()));
    vault.close();
    // --admin turns on the /admin/vault route, which is used here to read the live vault.
    const QStringList args{"--vault", vaultFile, "--state", stateFile, "--admin"};

    {
        TServerProcess first(args);
        // rfind at position 0 is a prefix test: the URL must start with the plain-HTTP loopback
        // address.
        ASSERT_EQ(first.url().rfind("http://127.0.0.1:", 0), 0u) << first.url();
        TApiClient client(first.url());
        client.loginAsAlice();
        ASSERT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"Kept"})")->status, 200);
        // Sent without the client's headers, so no session cookie goes with it.
        auto admin = client.http().Get("/admin/vault");
        ASSERT_TRUE(admin);
        EXPECT_NE(admin->body.find("\"Kept\""), std::string::npos);
        // Zero shows that SIGTERM ends the server with a clean exit.
        EXPECT_EQ(first.stop(), 0);
    }
    // The first server is gone by this point, so the state file is what it left behind. Its mode
    // must deny read access to group and others.
    ASSERT_TRUE(QFile::exists(stateFile));
    EXPECT_EQ(QFile::permissions(stateFile) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    TServerProcess second(args);
    TApiClient client(second.url());
    client.loginAsAlice();
    auto duplicate = client.postJson("/safe/boxes/1/records/account", R"({"name":"Kept"})");
    ASSERT_TRUE(duplicate);
    // The restored "Kept" makes a second one a duplicate, answered with 500.
    EXPECT_EQ(duplicate->status, 500);
    auto fresh = client.postJson("/safe/boxes/1/records/account", R"({"name":"New"})");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->body, R"({"id":2})"); // ids go on after a restart, never reused
}

void writeFile(const QString& path, const std::string& text)
{
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(text));
}

TEST(ExecutableTest, AcknowledgedRecordsSurviveAKill)
{
    QTemporaryDir dir;
    const QString vaultFile = dir.filePath("vault.json");
    const QString stateFile = dir.filePath("state.json");
    writeFile(vaultFile, DevServerFixture::testVaultJson());
    const QStringList args{"--vault", vaultFile, "--state", stateFile};
    {
        TServerProcess first(args);
        TApiClient client(first.url());
        client.loginAsAlice();
        for (const char* name : {"One", "Two", "Three"}) {
            auto created = client.postJson("/safe/boxes/1/records/account", std::string(R"({"name":")") + name + "\"}");
            ASSERT_TRUE(created);
            ASSERT_EQ(created->status, 200);
        }
        // SIGKILL gives the server no chance to write on exit, so the three records must have been
        // stored by the time each 200 was sent.
        first.kill();
    }
    EXPECT_EQ(QFile::permissions(stateFile) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // Exactly these two files, with nothing else left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"state.json", "vault.json"}));

    TServerProcess second(args);
    TApiClient client(second.url());
    client.loginAsAlice();
    for (const char* name : {"One", "Two", "Three"}) {
        auto again = client.postJson("/safe/boxes/1/records/account", std::string(R"({"name":")") + name + "\"}");
        ASSERT_TRUE(again);
        EXPECT_NE(again->body.find("m:account.duplicate"), std::string::npos) << name;
    }
    // Ids 1 to 3 went to One, Two and Three, so the next one is 4.
    EXPECT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"Four"})")->body, R"({"id":4})");
}

// A state file that is there but unusable stops the server before it serves
// anything, and is left as it was.
TEST(ExecutableTest, RefusesAStateFileItCannotUse)
{
    struct TCase
    {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // corrupt is cut-off JSON, "not a vault" is a valid array, empty has no bytes, and unreadable
    // is a directory where the file should be.
    const std::vector<TCase> cases{
        {"corrupt", [](const QString& path) { writeFile(path, R"({"users":[{"user":"alice")"); }},
        {"not a vault", [](const QString& path) { writeFile(path, "[]"); }},
        {"empty", [](const QString& path) { writeFile(path, ""); }},
        {"unreadable", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString stateFile = dir.filePath("state.json");
        c.make(stateFile);
        const QFileInfo before(stateFile);
        QFile original(stateFile);
        // Contents are read only for a regular file; for the directory case the isFile check
        // prevents the open.
        const QByteArray contents = before.isFile() && original.open(QIODevice::ReadOnly) ? original.readAll() : "";
        original.close();

        TServerProcess server({"--state", stateFile});
        EXPECT_EQ(server.url(), "");
        // The server exits by itself, so stop only collects its exit code, 1.
        EXPECT_EQ(server.stop(), 1);
        EXPECT_TRUE(server.errors().contains(stateFile.toUtf8()));
        const QFileInfo after(stateFile);
        EXPECT_EQ(after.isDir(), before.isDir());
        if (after.isFile()) {
            QFile file(stateFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), contents);
        }
        // Nothing is written next to the state file either.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"state.json"});
    }
}

TEST(ExecutableTest, ServesHttpsWithTheGivenCertificate)
{
    const auto& certificates = TTestCertificates::instance();
    // certFile(TTlsVariant::Good) is the certificate the server presents; the client trusts it
    // through caFile.
    TServerProcess server({"--cert", QString::fromStdString(certificates.certFile(TTlsVariant::Good)), "--key",
                           QString::fromStdString(certificates.keyFile())});
    ASSERT_EQ(server.url().rfind("https://127.0.0.1:", 0), 0u) << server.url();
    TApiClient client(server.url(), certificates.caFile());
    // The built-in demo vault, with the domain that the window starts with:
    // the admin route is off unless asked for.
    auto login = client.login("demo", "demo", "System");
    ASSERT_TRUE(login);
    EXPECT_FALSE(client.sessionCookie().empty());
    auto admin = client.http().Get("/admin/vault");
    ASSERT_TRUE(admin);
    // Without --admin, the admin route answers 404.
    EXPECT_EQ(admin->status, 404);
}

} // namespace
