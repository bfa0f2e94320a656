/*
 * Checks the sentences a session puts in ErrorMsg when the connection itself fails, and how CA
 * files are chosen. ConnectFailure builds a fresh TVmr with short time limits, lets a test adjust
 * the transfer options, tries Connect and returns the message, expecting code 999 along the way.
 * Real failures are provoked with a closed port, a server that never answers, https aimed at plain
 * HTTP, and dev-server certificates of several kinds. TransferFailureText and ChooseTrustStore are
 * also called directly with built inputs. The SSL_CERT_FILE test changes the process environment
 * and restores it before its checks.
 */
#include "server/TransferFailure.h"
#include "server/Vaultmere.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/server/QtPrinters.h"
#include "tests/support/SilentServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A loopback port that nothing listens on: bound for a moment to learn a free
// number, then released.
int ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is left at 0, so bind picks any free loopback port and getsockname reads back which
    // one it was.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    close(fd);
    // The port is converted back to host order. The caller treats -1 as a failure to find a port,
    // and the port stays unused only while nothing else takes it after close.
    return ntohs(address.sin_port);
}

// adjust may be empty. When given, it runs after the short limits are set, so a test can override
// them or the CA file.
QString ConnectFailure(const std::string& url, const std::function<void(TTransferOptions&)>& adjust = {})
{
    TVmr session(QString::fromStdString(url), QString(), DevServerFixture::kUser, DevServerFixture::kPassword);
    TTransferOptions options = TestTransferOptions();
    // These limits keep the silent-server case short: one second without progress, three seconds
    // in all.
    options.LowSpeedSeconds = 1;
    options.TotalTimeoutMs = 3000;
    if (adjust)
        adjust(options);
    session.SetTransferOptions(options);
    // A success returns a marker text instead of a message, so a test expecting failure shows the
    // mismatch as text, and the SSL_CERT_FILE test can compare against it.
    if (session.Connect())
        return QStringLiteral("(connected)");
    EXPECT_EQ(session.ErrorCode(), 999);
    return session.ErrorMsg();
}

// Every untrusted-certificate message must contain this hint.
const QString kTrustHint = QStringLiteral("To trust a private certificate authority, name its certificate file as "
                                          "\"CA file\" in the [Vaultmere] section of the settings file");

// With trustTestCa false, the test points CaFile at the self-signed certificate's file, so the CA
// that issued the server's certificate is absent from the only file consulted.
struct TCertificateCase
{
    const char* name;
    TTlsVariant variant;
    bool trustTestCa;
    const char* reason;
};

class UntrustedCertificate : public ::testing::TestWithParam<TCertificateCase>
{
};

TEST_P(UntrustedCertificate, SaysWhyAndHowToTrust)
{
    const TCertificateCase& c = GetParam();
    DevServerFixture server(DevServerFixture::testVaultJson(), c.variant);
    // The options are changed only when trustTestCa is false. Otherwise the defaults from
    // TestTransferOptions stay in place.
    const QString text = ConnectFailure(server.baseUrl(), [&](TTransferOptions& options) {
        if (!c.trustTestCa)
            options.CaFile = QString::fromStdString(TTestCertificates::instance().certFile(TTlsVariant::SelfSigned));
    });
    // Each message is the fixed prefix, then the case's reason, then " (" opening the detail that
    // follows.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The server's certificate is not trusted: ") + c.reason + " ("))
        << text.toStdString();
    EXPECT_TRUE(text.contains(kTrustHint)) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UntrustedCertificate,
    ::testing::Values(
        TCertificateCase{"SelfSigned", TTlsVariant::SelfSigned, true, "it is self-signed"},
        TCertificateCase{"Expired", TTlsVariant::Expired, true, "it has expired"},
        TCertificateCase{"WrongHost", TTlsVariant::WrongHost, true, "it was issued for another host than 127.0.0.1"},
        TCertificateCase{"UnknownCa", TTlsVariant::UnknownCa, true,
                         "it was issued by an unknown certificate authority"},
        // A CA file that does not hold the server's CA: the system's store stays out.
        TCertificateCase{"CaNotInFile", TTlsVariant::Good, false, "it was issued by an unknown certificate authority"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FailureText, RefusedConnection)
{
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const QString text = ConnectFailure("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_TRUE(text.startsWith(QStringLiteral("The server refused the connection: nothing accepts connections at "
                                               "127.0.0.1 port %1 (")
                                    .arg(port)))
        << text.toStdString();
}

TEST(FailureText, SilentServerAndHandshakeWithPlainHttp)
{
    TSilentServer silent;
    // The silent server accepts the connection but never answers, so the three-second limit from
    // ConnectFailure ends the attempt as a timeout message.
    const QString quiet = ConnectFailure(silent.baseUrl("http"));
    EXPECT_TRUE(quiet.startsWith(QStringLiteral("No answer from the server within "))) << quiet.toStdString();
    EXPECT_TRUE(quiet.contains(QStringLiteral(" second"))) << quiet.toStdString();

    DevServerFixture plain;
    std::string url = plain.baseUrl();
    // The first four characters, "http", become "https", keeping host and port, so a TLS handshake
    // meets a plain HTTP server.
    url.replace(0, 4, "https");
    const QString handshake = ConnectFailure(url);
    EXPECT_TRUE(handshake.startsWith(QStringLiteral("The TLS handshake with the server failed")))
        << handshake.toStdString();
}

// Failures that need no server of their own, and the shape of every text.
TEST(FailureText, Sentences)
{
    struct TCase
    {
        TTransferFailure failure;
        QString expected;
    };
    // Builds a failure with a fixed host, port and libcurl text, so only the code and the seconds
    // vary between cases.
    const auto failure = [](CURLcode code, double seconds = 0) {
        TTransferFailure f;
        f.Code = code;
        f.Host = QStringLiteral("vmr.example");
        f.Port = 443;
        f.Seconds = seconds;
        f.CurlText = QStringLiteral("curl says");
        return f;
    };
    // Seconds are rounded, with a floor of one: 30.2 becomes "30 seconds", while 0.4 becomes "1
    // second", singular. The libcurl text closes each sentence in parentheses.
    const TCase cases[] = {
        {failure(CURLE_COULDNT_RESOLVE_HOST), "The host name \"vmr.example\" is unknown (curl says)."},
        {failure(CURLE_OPERATION_TIMEDOUT, 30.2), "No answer from the server within 30 seconds (curl says)."},
        {failure(CURLE_OPERATION_TIMEDOUT, 0.4), "No answer from the server within 1 second (curl says)."},
        {failure(CURLE_COULDNT_CONNECT), "The server at vmr.example port 443 cannot be reached (curl says)."},
        {failure(CURLE_SSL_CONNECT_ERROR), "The TLS handshake with the server failed; check that the URL's scheme "
                                           "and port are those of the server's HTTPS (curl says)."},
        // Kinds without a sentence of their own keep libcurl's words.
        {failure(CURLE_TOO_MANY_REDIRECTS), "curl says"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TransferFailureText(c.failure), c.expected);
}

TEST(TrustStore, ChoiceOfCaFiles)
{
    struct TCase
    {
        QString configured, certFile, certDir;
        QString caFile, caPath;
        bool only;
    };
    // In order: configured file, environment file, environment directory, then the expected
    // CaFile, CaPath and OnlyCaFile. A configured file wins, drops both environment values and
    // sets OnlyCaFile. Otherwise the environment values pass through unchanged and OnlyCaFile
    // stays false.
    const TCase cases[] = {
        {"", "", "", "", "", false},
        {"/etc/my-ca.pem", "/env/file.pem", "/env/dir", "/etc/my-ca.pem", "", true},
        {"", "/env/file.pem", "", "/env/file.pem", "", false},
        {"", "", "/env/dir", "", "/env/dir", false},
        {"", "/env/file.pem", "/env/dir", "/env/file.pem", "/env/dir", false},
    };
    for (const TCase& c : cases) {
        const TTrustStore store = ChooseTrustStore(c.configured, c.certFile, c.certDir);
        EXPECT_EQ(store.CaFile, c.caFile);
        EXPECT_EQ(store.CaPath, c.caPath);
        EXPECT_EQ(store.OnlyCaFile, c.only);
    }
}

TEST(TrustStore, SslCertFileIsHonoured)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    // CaFile is cleared so only the SSL_CERT_FILE environment variable decides what is trusted.
    const auto withoutCaFile = [](TTransferOptions& options) { options.CaFile.clear(); };
    // The old value is kept to restore afterwards, and an empty saved value is treated as "was
    // unset".
    const QByteArray saved = qgetenv("SSL_CERT_FILE");
    qunsetenv("SSL_CERT_FILE");
    const QString untrusted = ConnectFailure(server.baseUrl(), withoutCaFile);
    qputenv("SSL_CERT_FILE", QByteArray::fromStdString(DevServerFixture::caFile()));
    const QString trusted = ConnectFailure(server.baseUrl(), withoutCaFile);
    // The environment is restored before any check, so other tests in the process see it
    // unchanged.
    qputenv("SSL_CERT_FILE", saved);
    if (saved.isEmpty())
        qunsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(untrusted.startsWith("The server's certificate is not trusted")) << untrusted.toStdString();
    EXPECT_EQ(trusted, QStringLiteral("(connected)"));
}

} // namespace
