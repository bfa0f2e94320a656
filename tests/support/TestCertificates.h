#pragma once

#include <QTemporaryDir>

#include <string>

// Which certificate a test server presents.
enum class TTlsVariant
{
    None,       // plain HTTP
    Good,       // for 127.0.0.1 and localhost, signed by the test CA
    SelfSigned, // for 127.0.0.1 and localhost, signed by its own key
    Expired,    // signed by the test CA, valid until yesterday
    WrongHost,  // signed by the test CA, for another host name only
    UnknownCa,  // for 127.0.0.1 and localhost, signed by a CA nobody trusts
};

// The variants that a verifying client trusting the test CA must refuse.
inline constexpr TTlsVariant kBadTlsVariants[] = {TTlsVariant::SelfSigned, TTlsVariant::Expired, TTlsVariant::WrongHost,
                                                  TTlsVariant::UnknownCa};

// The variant's name as the enum spells it ("SelfSigned"), for test names.
const char* TlsVariantName(TTlsVariant variant);

// A test CA and one server certificate per variant, made with OpenSSL once per
// test process in a temporary folder that goes when the process ends.
class TTestCertificates
{
public:
    static const TTestCertificates& instance();

    // The PEM file of the test CA, to give a client as its only trusted root.
    std::string caFile() const { return path("ca.pem"); }
    std::string certFile(TTlsVariant variant) const;
    std::string keyFile() const { return path("server-key.pem"); }

private:
    TTestCertificates();
    std::string path(const char* name) const;

    QTemporaryDir FDir;
};
