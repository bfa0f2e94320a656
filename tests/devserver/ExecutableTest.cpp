#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs vmr-devserver and reads the URL it prints; terminates it on destruction.
class TServerProcess
{
public:
    explicit TServerProcess(const QStringList& args)
    {
        FProcess.start(QStringLiteral(VMR_DEVSERVER_EXE), args);
        if (FProcess.waitForStarted(10000) && FProcess.waitForReadyRead(10000)) {
            FUrl = QString::fromUtf8(FProcess.readLine()).trimmed().toStdString();
        }
    }
    ~TServerProcess() { stop(); }

    const std::string& url() const { return FUrl; }
    // SIGTERM, as an interactive user's Ctrl+C or a service manager would send.
    int stop()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            FProcess.waitForFinished(10000);
        }
        return FProcess.exitCode();
    }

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
    const QStringList args{"--vault", vaultFile, "--state", stateFile, "--admin"};

    {
        TServerProcess first(args);
        ASSERT_EQ(first.url().rfind("http://127.0.0.1:", 0), 0u) << first.url();
        TApiClient client(first.url());
        client.loginAsAlice();
        ASSERT_EQ(client.postJson("/safe/boxes/1/records/account", R"({"name":"Kept"})")->status, 200);
        auto admin = client.http().Get("/admin/vault");
        ASSERT_TRUE(admin);
        EXPECT_NE(admin->body.find("\"Kept\""), std::string::npos);
        EXPECT_EQ(first.stop(), 0);
    }
    ASSERT_TRUE(QFile::exists(stateFile));
    EXPECT_EQ(QFile::permissions(stateFile) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    TServerProcess second(args);
    TApiClient client(second.url());
    client.loginAsAlice();
    auto duplicate = client.postJson("/safe/boxes/1/records/account", R"({"name":"Kept"})");
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->status, 500);
    auto fresh = client.postJson("/safe/boxes/1/records/account", R"({"name":"New"})");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->body, R"({"id":2})"); // ids go on after a restart, never reused
}

TEST(ExecutableTest, ServesHttpsWithTheGivenCertificate)
{
    const auto& certificates = TTestCertificates::instance();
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
    EXPECT_EQ(admin->status, 404);
}

} // namespace
