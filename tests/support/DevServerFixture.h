#pragma once

#include "devserver/DevServer.h"
#include "devserver/Faults.h"
#include "devserver/RecordedRequest.h"
#include "devserver/Vault.h"
#include "tests/support/TestCertificates.h"

#include <string>
#include <vector>

// A development server for one test: listens on 127.0.0.1 on a free port on its
// own thread from construction, records every request, and stops and joins in
// its destructor.
//
//   DevServerFixture server;                                  // plain HTTP, test vault
//   DevServerFixture tls(DevServerFixture::testVaultJson(), TTlsVariant::Good);
//   ... client talks to server.baseUrl() (trusting DevServerFixture::caFile()) ...
//   auto sent = server.requests();  // method, path, query, headers in order, cookies, body, parts
//   auto stored = server.records(); // what the vault now holds
class DevServerFixture
{
public:
    // The users of testVaultJson(). Passwords and keys hold characters that
    // need escaping in a form or quoted-printable.
    static constexpr const char* kUser = "alice";
    static constexpr const char* kPassword = "S3cret & +pass~*";
    static constexpr const char* kAccessKey = "key=A&b c";
    static constexpr const char* kDomain = "CORP";
    static constexpr const char* kDomainUser = "bob";
    static constexpr const char* kDomainPassword = "bob's pass";
    // Safeboxes of testVaultJson() that accept records.
    static constexpr int kBoxId = 1;       // "Personal", top level
    static constexpr int kInnerBoxId = 11; // "Team/Web", inside a container

    // Users as above; top level: "Personal" (1), "Shared" owned by "Jane Doe"
    // (2), container "Team" (10) holding "Web" (11) and container "Ops" (12)
    // holding "Servers" (13).
    static std::string testVaultJson();
    // A vault with kUser alone (password kPassword, key kAccessKey) and this
    // JSON array as its top-level safeboxes.
    static std::string vaultWithSafeboxes(const std::string& safeboxesJson);

    explicit DevServerFixture(const std::string& vaultJson = testVaultJson(), TTlsVariant tls = TTlsVariant::None);
    // Plain HTTP with these options (login cost, rate limit, time-outs, state file); the port is always a free one.
    DevServerFixture(const std::string& vaultJson, vmrdev::TServerOptions options);
    ~DevServerFixture();

    DevServerFixture(const DevServerFixture&) = delete;
    DevServerFixture& operator=(const DevServerFixture&) = delete;

    int port() const { return FServer.port(); }
    // "http://127.0.0.1:N/" or "https://127.0.0.1:N/".
    std::string baseUrl() const { return FServer.baseUrl(); }
    // The test CA that signed the Good, Expired and WrongHost certificates.
    static std::string caFile() { return TTestCertificates::instance().caFile(); }

    std::vector<vmrdev::TRecordedRequest> requests() const { return FServer.requests(); }
    // The last request read; a default (index 0) one when none came.
    vmrdev::TRecordedRequest lastRequest() const;

    void setFaults(vmrdev::TFaultSettings faults) { FServer.setFaults(std::move(faults)); }

    // What the vault holds now: every record in safebox order.
    std::vector<vmrdev::TStoredRecord> records() const { return FServer.api().records(); }
    std::vector<vmrdev::TStoredRecord> records(int boxId) const;

private:
    vmrdev::TDevServer FServer;
};
