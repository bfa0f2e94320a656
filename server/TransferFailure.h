#pragma once

#include <curl/curl.h>

#include <QString>

// What is known about a request that got no HTTP answer.
struct TTransferFailure
{
    CURLcode Code = CURLE_OK;
    // The TLS library's verdict on the server's certificate (an X509_V_* code
    // of OpenSSL); 0 when the chain was accepted or not looked at.
    long VerifyResult = 0;
    // The system's error number of a failed connect, 0 when unknown.
    long OsErrno = 0;
    QString Host;
    long Port = 0;
    // How long the request ran before it was given up.
    double Seconds = 0;
    // libcurl's own words for it.
    QString CurlText;
};

// Reads the facts of a failed transfer from its handle.
TTransferFailure CollectTransferFailure(CURL* easy, CURLcode code, const char* errorBuffer);

// One or two sentences a user can act on: what went wrong, libcurl's text in
// brackets, and for an untrusted certificate how to trust a private CA.
QString TransferFailureText(const TTransferFailure& failure);

// The files of trusted CA certificates a session uses: a CA file named by the
// program (the settings file, --cacert) wins; otherwise SSL_CERT_FILE and
// SSL_CERT_DIR, as OpenSSL-based tools read them; otherwise libcurl's own
// default, the system's store. Empty fields leave libcurl's default.
struct TTrustStore
{
    QString CaFile;
    QString CaPath;
    // True when only CaFile is to be trusted (the folder default is dropped too).
    bool OnlyCaFile = false;
};
TTrustStore ChooseTrustStore(const QString& configuredCaFile, const QString& sslCertFile, const QString& sslCertDir);
// The same with the two variables of the running process.
TTrustStore ChooseTrustStore(const QString& configuredCaFile);
