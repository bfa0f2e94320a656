/*
 * Starts a development server for one test in the constructor from a vault given as JSON, and
 * stops it in the destructor. The query helpers read back what the running server recorded.
 * optionsFor fills in TLS files from the shared test certificates, and the second constructor
 * forces port 0 on the caller's options.
 */
#include "tests/support/DevServerFixture.h"

namespace {

// None keeps default options, meaning plain HTTP. Any other variant takes that variant's
// certificate plus the single key file shared by every variant.
vmrdev::TServerOptions optionsFor(TTlsVariant tls)
{
    vmrdev::TServerOptions options;
    if (tls != TTlsVariant::None) {
        const auto& certificates = TTestCertificates::instance();
        options.certFile = certificates.certFile(tls);
        options.keyFile = certificates.keyFile();
    }
    return options;
}

} // namespace

std::string DevServerFixture::testVaultJson()
{
    return R"({
  "users": [
    { "domain": "", "user": "alice", "password": "S3cret & +pass~*", "accessKey": "key=A&b c" },
    { "domain": "CORP", "user": "bob", "password": "bob's pass", "accessKey": "bob-key" }
  ],
  "safeboxes": [
    { "id": 1, "name": "Personal", "ownerName": "", "type": "SAFEBOX" },
    { "id": 2, "name": "Shared", "ownerName": "Jane Doe", "type": "SAFEBOX" },
    { "id": 10, "name": "Team", "ownerName": "", "type": "FOLDER", "boxes": [
      { "id": 11, "name": "Web", "ownerName": "", "type": "REGULAR" },
      { "id": 12, "name": "Ops", "ownerName": "", "type": "FOLDER", "boxes": [
        { "id": 13, "name": "Servers", "ownerName": "", "type": "SAFEBOX" }
      ] }
    ] }
  ]
})";
}

std::string DevServerFixture::vaultWithSafeboxes(const std::string& safeboxesJson)
{
    // The constants hold nothing that JSON would need escaped.
    return std::string(R"({"users":[{"domain":"","user":")") + kUser + R"(","password":")" + kPassword +
           R"(","accessKey":")" + kAccessKey + R"("}],"safeboxes":)" + safeboxesJson + "}";
}

DevServerFixture::DevServerFixture(const std::string& vaultJson, TTlsVariant tls)
    : FServer(vmrdev::TVault::fromJson(vaultJson), optionsFor(tls))
{
    FServer.start();
}

// The lambda runs before FServer is built, overriding any port the caller set so that each fixture
// binds a free one.
DevServerFixture::DevServerFixture(const std::string& vaultJson, vmrdev::TServerOptions options)
    : FServer(vmrdev::TVault::fromJson(vaultJson), [&] {
          options.port = 0;
          return std::move(options);
      }())
{
    FServer.start();
}

DevServerFixture::~DevServerFixture()
{
    FServer.stop();
}

// An empty list yields a default request instead of calling back() on an empty vector.
vmrdev::TRecordedRequest DevServerFixture::lastRequest() const
{
    auto all = requests();
    return all.empty() ? vmrdev::TRecordedRequest{} : all.back();
}

std::vector<vmrdev::TStoredRecord> DevServerFixture::records(int boxId) const
{
    std::vector<vmrdev::TStoredRecord> inBox;
    for (auto& record : records()) {
        // Box ids are held as strings, so the int is compared as decimal text; records are moved
        // out of the temporary vector records() returns.
        if (record.boxId == std::to_string(boxId)) {
            inBox.push_back(std::move(record));
        }
    }
    return inBox;
}
