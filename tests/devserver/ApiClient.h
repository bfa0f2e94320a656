#pragma once

#include "tests/support/DevServerFixture.h"

#include <httplib.h>

#include <string>

// A minimal client of the development server for its own tests.
class TApiClient
{
public:
    explicit TApiClient(const std::string& baseUrl, const std::string& caFile = {});

    // Posts the login form; keeps the session cookie when one comes.
    httplib::Result login(const std::string& login, const std::string& password, const std::string& domain = {});
    // Logs in as the test vault's plain user.
    void loginAsAlice();

    httplib::Result get(const std::string& path, const char* accessCode = nullptr);
    httplib::Result postJson(const std::string& path, const std::string& body,
                             const char* accessCode = DevServerFixture::kAccessKey);

    httplib::Client& http() { return FClient; }
    const std::string& sessionCookie() const { return FCookie; }

private:
    httplib::Headers headers(const char* accessCode) const;

    httplib::Client FClient;
    std::string FCookie;
};

// Sends bytes as they are on a fresh connection and returns everything the
// server sent until it closed the connection. closedByServer, when given, tells
// whether the server did close it (rather than the ten-second wait running out).
std::string rawExchange(int port, const std::string& request, bool* closedByServer = nullptr);

// The form encoding of one value (blank as "+", unreserved bytes kept).
std::string formEncode(const std::string& value);
