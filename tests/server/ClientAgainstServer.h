#pragma once

#include "server/Vaultmere.h"
#include "tests/support/DevServerFixture.h"

#include <QString>

#include <memory>

// Sessions against a test server: the test CA as the only trusted root and
// short waits, so that a fault costs a test seconds, not minutes.
inline TTransferOptions TestTransferOptions()
{
    TTransferOptions options;
    options.CaFile = QString::fromStdString(DevServerFixture::caFile());
    options.ConnectTimeoutMs = 3000;
    options.LowSpeedSeconds = 2;
    options.TotalTimeoutMs = 4000;
    return options;
}

inline std::unique_ptr<TVmr> MakeSession(const std::string& baseUrl, const QString& user = DevServerFixture::kUser,
                                         const QString& password = DevServerFixture::kPassword,
                                         const QString& domain = QString())
{
    auto session = std::make_unique<TVmr>(QString::fromStdString(baseUrl), domain, user, password);
    session->SetTransferOptions(TestTransferOptions());
    return session;
}

// A logged-in session with the user's access key.
inline std::unique_ptr<TVmr> LoggedIn(const DevServerFixture& server,
                                      const TTransferOptions& options = TestTransferOptions())
{
    auto session = MakeSession(server.baseUrl());
    session->SetTransferOptions(options);
    if (session->Connect())
        session->SetAccessKey(DevServerFixture::kAccessKey);
    return session;
}
