/*
 * Checks the exact text the client produces before anything is sent: how a session normalises its
 * server URL, which URLs count as sending in clear, how a login redirect is judged, and form and
 * JSON encoding of text, accounts and file records. Each parameterised suite pairs one input with
 * its exact expected output and is named after its Name field, so a failure shows which input
 * broke. Every case builds its own objects, so no state is shared between tests.
 */
#include "model/KeeTypes.h"
#include "server/FormEncoding.h"
#include "server/JsonWriter.h"
#include "server/Vaultmere.h"

#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Name becomes the gtest case name, so it must stay a valid identifier.
struct TUrlCase
{
    const char* Name;
    QString Url;
    QString Pure;
    QString Base;
};

class NormalizeUrl : public ::testing::TestWithParam<TUrlCase>
{
};

TEST_P(NormalizeUrl, PureAndBaseUrl)
{
    const TUrlCase& c = GetParam();
    // Only the URL matters here; the other three constructor arguments are left empty.
    TVmr session(c.Url, QString(), QString(), QString());
    EXPECT_EQ(session.PureURL(), c.Pure);
    EXPECT_EQ(session.BaseURL(), c.Base);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeUrl,
    ::testing::Values(TUrlCase{"NoSchemeNoSlash", "vault.example", "vault.example/", "https://vault.example/"},
                      TUrlCase{"HttpsWithSlash", "https://v.example/", "https://v.example/", "https://v.example/"},
                      TUrlCase{"CapitalScheme", "HTTPS://v.example", "HTTPS://v.example/", "HTTPS://v.example/"},
                      TUrlCase{"PlainHttpKept", "http://v.example", "http://v.example/", "http://v.example/"},
                      TUrlCase{"HostHoldsHttp", "myHtTpHost:8080/x", "myHtTpHost:8080/x/", "https://myHtTpHost:8080/x/"},
                      TUrlCase{"SchemeLaterInText", "v.example/?u=http://x", "v.example/?u=http://x/",
                               "https://v.example/?u=http://x/"},
                      TUrlCase{"NotTrimmed", " v ", " v /", "https:// v /"}, TUrlCase{"Empty", "", "/", "https://"}),
    [](const auto& info) { return info.param.Name; });

TEST(SendsInClear, OnlyPlainHttpToAnotherHost)
{
    for (const char* url : {"http://vault.example/", "HTTP://10.0.0.5:8080", "http://127.0.0.1.example.com/",
                            "http://ann@vault.example/", "http://[fe80::1]/"})
        EXPECT_TRUE(TVmr::SendsInClear(url)) << url;
    for (const char* url : {"vault.example", "https://vault.example/", "http://localhost:8080/", "http://LOCALHOST./",
                            "http://127.0.0.1:1/", "http://127.1.2.3/", "http://[::1]:9/", "http://dev.localhost/"})
        EXPECT_FALSE(TVmr::SendsInClear(url)) << url;
}

// A login fails only when the target holds both "failed" and "static/login.page", in any case and
// either order; one alone, or an empty target, is success.
TEST(LoginSucceeded, FalseOnlyWhenBothWordsAppearInAnyCase)
{
    EXPECT_TRUE(TVmr::LoginSucceeded(""));
    EXPECT_TRUE(TVmr::LoginSucceeded("/static/login.page"));
    EXPECT_TRUE(TVmr::LoginSucceeded("/app?failed=1"));
    EXPECT_FALSE(TVmr::LoginSucceeded("/static/login.page?failed"));
    EXPECT_FALSE(TVmr::LoginSucceeded("https://h/FAILED/x/Static/Login.PAGE"));
}

struct TEncodeCase
{
    const char* Name;
    QString Text;
    QByteArray Encoded;
};

class FormEncoding : public ::testing::TestWithParam<TEncodeCase>
{
};

TEST_P(FormEncoding, EncodesAsTheServerExpects)
{
    EXPECT_EQ(FormEncode(GetParam().Text), GetParam().Encoded);
}

// Letters, digits and *-._ stay as they are, a space becomes '+', and everything else, ~ included,
// becomes %XX in upper-case hex over the UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormEncoding,
    ::testing::Values(TEncodeCase{"Kept", "AZaz09*-._", "AZaz09*-._"}, TEncodeCase{"SpaceIsPlus", "a b", "a+b"},
                      TEncodeCase{"Reserved", "&=+~%/\\", "%26%3D%2B%7E%25%2F%5C"},
                      TEncodeCase{"NonAsciiAsUtf8Bytes", QString::fromUtf8("\xc5\xa0\xe2\x82\xac"), "%C5%A0%E2%82%AC"},
                      TEncodeCase{"Controls", QString::fromUtf8("\r\n\t"), "%0D%0A%09"}),
    [](const auto& info) { return info.param.Name; });

// Pairs are joined with '&' in the given order, and names are encoded like values.
TEST(FormEncoding, BodyKeepsFieldOrder)
{
    EXPECT_EQ(FormBody({{"login", "dom\\me"}, {"pass word", "a&b"}}), "login=dom%5Cme&pass+word=a%26b");
}

class JsonEscaping : public ::testing::TestWithParam<TEncodeCase>
{
};

TEST_P(JsonEscaping, WritesPlainAscii)
{
    EXPECT_EQ(JsonString(GetParam().Text), GetParam().Encoded);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonEscaping,
                         ::testing::Values(TEncodeCase{"Plain", "abc ~", "\"abc ~\""},
                                           TEncodeCase{"QuoteBackslashSlash", "\"\\/", R"("\"\\\/")"},
                                           TEncodeCase{"NamedControls", "\b\t\n\f\r", R"("\b\t\n\f\r")"},
                                           TEncodeCase{"OtherControls", QString(QChar(1)) + QChar(0x1F) + QChar(0),
                                                       R"("\u0001\u001F\u0000")"},
                                           TEncodeCase{"DelStays", QString(QChar(0x7F)), "\"\x7F\""},
                                           TEncodeCase{"Latin", QString::fromUtf8("\xc3\xa9"), R"("\u00E9")"},
                                           TEncodeCase{"SurrogatePair", QString::fromUtf8("\xf0\x9f\x98\x80"),
                                                       R"("\uD83D\uDE00")"}),
                         [](const auto& info) { return info.param.Name; });

// Every field is written in a fixed order even when empty, with the same escaping as JsonString.
TEST(AccountToJson, AllPairsInOrderWithEmptyOnesKept)
{
    TKeePass2VmrEntry account(QString::fromUtf8("B\xc3\xa1nk"));
    account.SetURL("https://bank.example/login");
    account.SetUserName("me");
    account.SetNotes("line1\r\nline2");
    EXPECT_EQ(TVmr::AccountToJSON(account),
              R"({"template":"account","name":"B\u00E1nk","serverAddress":"https:\/\/bank.example\/login",)"
              R"("loginName":"me","description":"","tags":"","note":"line1\r\nline2","password":"","passwordRe":""})");
}

struct TFileNameCase
{
    int Index;
    const char* Name;
};

// Index 0 takes the account name; later files get " - file_N" with N one above the index. The
// sec-note has Address, Login and Password lines, each ending in CR LF, only for non-empty fields.
TEST(FileToJson, RecordNamesAndSecretNote)
{
    const std::uint8_t bytes[] = {1, 2, 3};
    const TPwEntry attachment{"a.txt", bytes, 3};
    TKeePass2VmrEntry account(QStringLiteral("Mail"));
    for (int i = 0; i < 3; ++i)
        account.AddDataFile(&attachment);
    account.SetPassword("p=w");
    TVmr session("h", QString(), QString(), QString());
    session.SetAccessKey("k\"1");

    for (const auto& [index, name] :
         {TFileNameCase{0, "Mail"}, TFileNameCase{1, "Mail - file_2"}, TFileNameCase{2, "Mail - file_3"}}) {
        EXPECT_EQ(session.FileToJSON(account, index),
                  QByteArray(R"({"template":"file","name":")") + name +
                      R"(","description":"","file":"a.txt","access_key":"k\"1","note":"","tags":"",)"
                      R"("sec-note":"Password = p=w\r\n"})");
    }

    account.SetPassword(QString());
    EXPECT_TRUE(session.FileToJSON(account, 0).endsWith(R"("sec-note":""})"));
    account.SetURL("u");
    account.SetUserName("n");
    account.SetPassword("p");
    EXPECT_TRUE(
        session.FileToJSON(account, 0).endsWith(R"("sec-note":"Address = u\r\nLogin = n\r\nPassword = p\r\n"})"));
}

} // namespace
