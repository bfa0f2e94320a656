/*
 * Generates a throwaway test CA, a second unrelated CA and one P-256 server key, and writes them
 * with five server certificates as PEM files in a temporary folder. makeCert builds either a CA or
 * a server certificate from a TCertSpec, signed by a given issuer or by itself, and writePem
 * stores a certificate or a key. instance() creates the whole set on first use and keeps it for
 * the rest of the run. Any OpenSSL failure throws std::runtime_error through check.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// These deleters let unique_ptr free keys and certificates on every path, even when check throws
// midway.
struct TKeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TCertFree
{
    void operator()(X509* cert) const { X509_free(cert); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;

// Seconds per day; validity offsets are multiples of this, counted from the current time.
constexpr long kDay = 24 * 60 * 60;

void check(bool ok, const char* what)
{
    if (!ok) {
        throw std::runtime_error(std::string("making test certificates: ") + what);
    }
}

TKey newKey()
{
    TKey key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EC key");
    return key;
}

void addExtension(X509* cert, X509V3_CTX& ctx, int nid, const char* value)
{
    // X509_add_ext stores a copy, so the local extension is freed right after; -1 appends it last.
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null subjectAltName makes makeCert build a CA; otherwise it builds a server certificate for
// those names. With -kDay and 30 * kDay, the certificate is valid from a day ago for thirty days.
struct TCertSpec
{
    const char* commonName;
    const char* subjectAltName; // null for a CA
    long notBefore;             // seconds from now
    long notAfter;
};

// Signs with issuerKey under issuer; a null issuer makes the certificate self-signed.
TCert makeCert(const TCertSpec& spec, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    // A static counter, so no two certificates made in one run share a serial.
    static long serial = 1;
    TCert cert(X509_new());
    check(cert != nullptr, "X509_new");
    // Value 2 marks an X.509 v3 certificate, which the extensions below need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), spec.notBefore);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), spec.notAfter);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("CsvToVmr tests"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(spec.commonName), -1,
                               -1, 0);
    // A self-signed certificate names itself as issuer; otherwise the signer's subject becomes the
    // issuer, so chains can be matched.
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // For a self-signed certificate the context points at the certificate itself, so
    // "keyid:always" reads its own subject key identifier, which is why that identifier is added
    // first.
    X509V3_set_ctx(&ctx, issuer != nullptr ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    addExtension(cert.get(), ctx, NID_subject_key_identifier, "hash");
    addExtension(cert.get(), ctx, NID_authority_key_identifier, "keyid:always");
    if (spec.subjectAltName == nullptr) {
        addExtension(cert.get(), ctx, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert.get(), ctx, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), ctx, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), ctx, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), ctx, NID_subject_alt_name, spec.subjectAltName);
    }
    // With no issuer key the certificate signs itself, which together with the issuer name above
    // makes it self-signed.
    check(X509_sign(cert.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "X509_sign");
    return cert;
}

void writePem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    // Writes the certificate when one is given, otherwise the key unencrypted. The file is closed
    // even after a failed write, and either failure throws.
    FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "open output file");
    bool ok = cert != nullptr ? PEM_write_X509(file, cert) == 1
                              : PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    ok = std::fclose(file) == 0 && ok;
    check(ok, "write PEM");
}

const char* fileName(TTlsVariant variant)
{
    // None has no certificate and maps to an empty name.
    switch (variant) {
    case TTlsVariant::Good:
        return "good.pem";
    case TTlsVariant::SelfSigned:
        return "self-signed.pem";
    case TTlsVariant::Expired:
        return "expired.pem";
    case TTlsVariant::WrongHost:
        return "wrong-host.pem";
    case TTlsVariant::UnknownCa:
        return "unknown-ca.pem";
    case TTlsVariant::None:
        break;
    }
    return "";
}

} // namespace

const TTestCertificates& TTestCertificates::instance()
{
    // A function-local static is built once, on first call, even with concurrent callers, and
    // lasts until exit.
    static const TTestCertificates certificates;
    return certificates;
}

TTestCertificates::TTestCertificates()
{
    // QTemporaryDir creation can fail; the folder must exist before any file is written.
    check(FDir.isValid(), "temporary folder");
    // Names both loopback and localhost, so a client may connect by either.
    const char* localNames = "IP:127.0.0.1,DNS:localhost";

    TKey caKey = newKey();
    TCert ca = makeCert({"CsvToVmr Test CA", nullptr, -kDay, 30 * kDay}, caKey.get(), nullptr, nullptr);
    // This second CA is never written to caFile(), so clients cannot trust what it signs.
    TKey strangerKey = newKey();
    TCert stranger = makeCert({"Unknown Test CA", nullptr, -kDay, 30 * kDay}, strangerKey.get(), nullptr, nullptr);

    // One key for every server certificate: the variants differ only in what
    // the certificate says and who signed it.
    TKey serverKey = newKey();
    writePem(keyFile(), nullptr, serverKey.get());
    writePem(caFile(), ca.get(), nullptr);

    // Each variant differs from Good in one way. SelfSigned has no issuer, and Expired ran from
    // thirty days ago to a day ago. WrongHost names only an unused host, and UnknownCa is signed
    // by the stranger CA.
    const std::vector<std::pair<TTlsVariant, TCert>> certs = [&] {
        std::vector<std::pair<TTlsVariant, TCert>> list;
        list.emplace_back(TTlsVariant::Good, makeCert({"127.0.0.1", localNames, -kDay, 30 * kDay}, serverKey.get(),
                                                      ca.get(), caKey.get()));
        list.emplace_back(TTlsVariant::SelfSigned,
                          makeCert({"127.0.0.1", localNames, -kDay, 30 * kDay}, serverKey.get(), nullptr, nullptr));
        list.emplace_back(TTlsVariant::Expired, makeCert({"127.0.0.1", localNames, -30 * kDay, -kDay}, serverKey.get(),
                                                         ca.get(), caKey.get()));
        list.emplace_back(TTlsVariant::WrongHost,
                          makeCert({"wrong.example.invalid", "DNS:wrong.example.invalid", -kDay, 30 * kDay},
                                   serverKey.get(), ca.get(), caKey.get()));
        list.emplace_back(TTlsVariant::UnknownCa, makeCert({"127.0.0.1", localNames, -kDay, 30 * kDay}, serverKey.get(),
                                                           stranger.get(), strangerKey.get()));
        return list;
    }();
    for (const auto& [variant, cert] : certs) {
        writePem(certFile(variant), cert.get(), nullptr);
    }
}

const char* TlsVariantName(TTlsVariant variant)
{
    // Any value outside the enum falls through to "Unknown".
    switch (variant) {
    case TTlsVariant::None:
        return "None";
    case TTlsVariant::Good:
        return "Good";
    case TTlsVariant::SelfSigned:
        return "SelfSigned";
    case TTlsVariant::Expired:
        return "Expired";
    case TTlsVariant::WrongHost:
        return "WrongHost";
    case TTlsVariant::UnknownCa:
        return "UnknownCa";
    }
    return "Unknown";
}

std::string TTestCertificates::certFile(TTlsVariant variant) const
{
    // None yields an empty path rather than a file name.
    return variant == TTlsVariant::None ? std::string{} : path(fileName(variant));
}

std::string TTestCertificates::path(const char* name) const
{
    // Joins the name onto the temporary folder; Latin-1 is enough for the fixed ASCII names from
    // fileName.
    return FDir.filePath(QString::fromLatin1(name)).toStdString();
}
