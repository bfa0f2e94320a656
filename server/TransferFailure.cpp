/*
 * Collects the facts of a failed libcurl transfer and turns them into a message a user can act on.
 * CollectTransferFailure reads the code, the error text, the certificate verdict, the OS error
 * number, the elapsed time, the host and the port. TransferFailureText picks a sentence by
 * CURLcode, adds libcurl's text in brackets and, for an untrusted certificate, adds the trust
 * hint. ChooseTrustStore decides which CA file and folder a session trusts.
 */
#include "server/TransferFailure.h"

#include <cerrno>
#include <cmath>

namespace {

// Verdicts of OpenSSL's certificate check (X509_V_ERR_*); their values are
// part of OpenSSL's stable interface.
constexpr long kUnspecified = 1;
constexpr long kCertNotYetValid = 9;
constexpr long kCertExpired = 10;
constexpr long kSelfSignedLeaf = 18;
constexpr long kSelfSignedInChain = 19;
constexpr long kIssuerUnknownLocally = 20;
constexpr long kLeafUnverifiable = 21;
constexpr long kIssuerUnknown = 2;
constexpr long kHostnameMismatch = 62;
constexpr long kIpAddressMismatch = 64;

const QString kTrustHint = QStringLiteral(
    "To trust a private certificate authority, name its certificate file as \"CA file\" in the [Vaultmere] section "
    "of the settings file (--cacert on the command line) or in the SSL_CERT_FILE environment variable.");

// Rounds to whole seconds and never reports less than one: 0.3 gives "1 second", and 2.6 gives "3
// seconds".
QString Seconds(double seconds)
{
    const long whole = std::max(1L, std::lround(seconds));
    return whole == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(whole);
}

// The place named in connect failures is "the server" when there is no host. It is the bare host
// when the port is zero or negative, and otherwise, for example, "host port 443".
QString Where(const TTransferFailure& failure)
{
    if (failure.Host.isEmpty())
        return QStringLiteral("the server");
    if (failure.Port <= 0)
        return failure.Host;
    return QStringLiteral("%1 port %2").arg(failure.Host).arg(failure.Port);
}

QString UntrustedReason(const TTransferFailure& failure)
{
    // Several verdicts share one wording. Any code not listed falls through to "it cannot be
    // verified".
    switch (failure.VerifyResult) {
    case kSelfSignedLeaf:
    case kSelfSignedInChain:
        return QStringLiteral("it is self-signed");
    case kCertExpired:
        return QStringLiteral("it has expired");
    case kCertNotYetValid:
        return QStringLiteral("it is not valid yet");
    case kIssuerUnknown:
    case kIssuerUnknownLocally:
    case kLeafUnverifiable:
        return QStringLiteral("it was issued by an unknown certificate authority");
    case kHostnameMismatch:
    case kIpAddressMismatch:
    case kUnspecified:
    case 0:
        // libcurl checks the name itself once the chain has been accepted and
        // then reports an unspecified verdict.
        return failure.Host.isEmpty() ? QStringLiteral("it was issued for another host")
                                      : QStringLiteral("it was issued for another host than %1").arg(failure.Host);
    default:
        return QStringLiteral("it cannot be verified");
    }
}

// The sentence without its full stop, and whether the trust hint belongs to it.
QString Sentence(const TTransferFailure& failure, bool& trustHint)
{
    // Cleared first, so that every case except a certificate failure leaves the hint off.
    trustHint = false;
    switch (failure.Code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return failure.Host.isEmpty() ? QStringLiteral("The server's host name is unknown")
                                      : QStringLiteral("The host name \"%1\" is unknown").arg(failure.Host);
    case CURLE_COULDNT_CONNECT:
        // ECONNREFUSED means the host answered but nothing listens on the port, so it is worded
        // differently from an unreachable host.
        if (failure.OsErrno == ECONNREFUSED)
            return QStringLiteral("The server refused the connection: nothing accepts connections at %1")
                .arg(Where(failure));
        return QStringLiteral("The server at %1 cannot be reached").arg(Where(failure));
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("No answer from the server within %1").arg(Seconds(failure.Seconds));
    case CURLE_PEER_FAILED_VERIFICATION:
        trustHint = true;
        return QStringLiteral("The server's certificate is not trusted: %1").arg(UntrustedReason(failure));
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("The TLS handshake with the server failed; check that the URL's scheme and port are "
                              "those of the server's HTTPS");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("The file of trusted CA certificates cannot be read");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("The server closed the connection without an answer");
    default:
        // An empty sentence tells TransferFailureText to show libcurl's own text alone.
        return {};
    }
}

} // namespace

TTransferFailure CollectTransferFailure(CURL* easy, CURLcode code, const char* errorBuffer)
{
    TTransferFailure failure;
    failure.Code = code;
    // libcurl's detailed error buffer is preferred; the generic text for the code is used only
    // when the buffer is null or empty.
    failure.CurlText = errorBuffer && errorBuffer[0] ? QString::fromLocal8Bit(errorBuffer)
                                                     : QString::fromLatin1(curl_easy_strerror(code));
    // The zero defaults of these fields stand for unknown in the sentences: a VerifyResult of 0 is
    // worded as a host mismatch, and 0 seconds shows as 1 second.
    curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &failure.VerifyResult);
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &failure.OsErrno);
    curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &failure.Seconds);
    char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url) {
        if (CURLU* parts = curl_url()) {
            // CURLU_DEFAULT_SCHEME lets a URL without a scheme still parse. CURLU_DEFAULT_PORT
            // below yields the scheme's usual port when the URL names none, for example 443 for
            // https.
            if (curl_url_set(parts, CURLUPART_URL, url, CURLU_DEFAULT_SCHEME) == CURLUE_OK) {
                char* host = nullptr;
                if (curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
                    failure.Host = QString::fromUtf8(host);
                    curl_free(host);
                }
                char* port = nullptr;
                if (curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
                    failure.Port = QByteArray(port).toLong();
                    curl_free(port);
                }
            }
            // The parsed handle is released whether or not the URL could be set.
            curl_url_cleanup(parts);
        }
    }
    return failure;
}

QString TransferFailureText(const TTransferFailure& failure)
{
    bool trustHint = false;
    const QString sentence = Sentence(failure, trustHint);
    if (sentence.isEmpty())
        return failure.CurlText;
    QString text = sentence;
    // Example: a time-out after 120 seconds, with libcurl text "Operation timed out", reads "No
    // answer from the server within 120 seconds (Operation timed out)."
    if (!failure.CurlText.isEmpty())
        text += QStringLiteral(" (%1)").arg(failure.CurlText);
    text += u'.';
    if (trustHint)
        text += u' ' + kTrustHint;
    return text;
}

TTrustStore ChooseTrustStore(const QString& configuredCaFile, const QString& sslCertFile, const QString& sslCertDir)
{
    TTrustStore store;
    // A configured CA file overrides the environment variables and sets OnlyCaFile, so the default
    // folder is not trusted as well.
    if (!configuredCaFile.isEmpty()) {
        store.CaFile = configuredCaFile;
        store.OnlyCaFile = true;
        return store;
    }
    // Either value may be empty, which leaves that part to libcurl's default.
    store.CaFile = sslCertFile;
    store.CaPath = sslCertDir;
    return store;
}

TTrustStore ChooseTrustStore(const QString& configuredCaFile)
{
    return ChooseTrustStore(configuredCaFile, qEnvironmentVariable("SSL_CERT_FILE"),
                            qEnvironmentVariable("SSL_CERT_DIR"));
}
