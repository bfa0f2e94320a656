#include "tests/devserver/ApiClient.h"
#include "tests/support/DevServerFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(TlsTest, ServesHttpsWithTheGoodCertificate)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), TTlsVariant::Good);
    EXPECT_EQ(server.baseUrl().rfind("https://127.0.0.1:", 0), 0u);
    TApiClient client(server.baseUrl(), DevServerFixture::caFile());
    client.loginAsAlice();
    auto listing = client.get("/safe/boxes");
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, 200);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_TRUE(server.lastRequest().tls);
}

class BadCertificateTest : public ::testing::TestWithParam<TTlsVariant>
{
};

// The variants exist for the client's tests of refused certificates, so each
// must be refused by a verifying client that trusts the test CA, before any
// request byte reaches the server.
TEST_P(BadCertificateTest, IsRefusedByAVerifyingClient)
{
    DevServerFixture server(DevServerFixture::testVaultJson(), GetParam());
    TApiClient client(server.baseUrl(), DevServerFixture::caFile());
    auto result = client.get("/safe/boxes");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error(), httplib::Error::SSLServerVerification);
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, BadCertificateTest, ::testing::ValuesIn(kBadTlsVariants),
                         [](const auto& info) { return std::string(TlsVariantName(info.param)); });

} // namespace
