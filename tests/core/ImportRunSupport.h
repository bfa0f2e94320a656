#pragma once

#include "core/ImportRun.h"
#include "model/KeeTypes.h"
#include "tests/core/FakeImportView.h"
#include "tests/server/ClientAgainstServer.h"
#include "tests/support/DevServerFixture.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

// Accounts with these titles (and a password each), all ticked.
inline TAccountList MakeAccounts(const QStringList& titles)
{
    TAccountList accounts;
    for (const auto& title : titles) {
        auto account = std::make_unique<TKeePass2VmrEntry>(title);
        account->SetUserName(QStringLiteral("user of ") + title);
        account->SetPassword(QStringLiteral("pw-") + title);
        accounts.push_back(std::move(account));
    }
    return accounts;
}

inline QStringList TickedTitles(const TAccountList& accounts)
{
    QStringList titles;
    for (const auto& account : accounts) {
        if (account->Selected())
            titles << account->Title();
    }
    return titles;
}

// A view that logs in to the server at this address as the test server's first user and names the safebox.
inline void LogInAsAlice(TFakeImportView& view, const std::string& baseUrl, const QString& safebox)
{
    view.login = {QString::fromStdString(baseUrl), QString(), DevServerFixture::kUser, DevServerFixture::kPassword,
                  DevServerFixture::kAccessKey};
    view.safeboxName = safebox;
}

inline void LogInAsAlice(TFakeImportView& view, const DevServerFixture& server, const QString& safebox)
{
    LogInAsAlice(view, server.baseUrl(), safebox);
}

// Runs the import into the view's safebox with the test server's short waits (or
// these), over one session (or this many).
inline TImportResult RunImport(TFakeImportView& view, TAccountList& accounts,
                               const TTransferOptions& options = TestTransferOptions(), int sessions = 1)
{
    TImportRun run(view);
    run.SetTransferOptions(options);
    run.SetSessions(sessions);
    return run.Run(view.safeboxName, accounts);
}

// Gives up on a silent server within about a second and a half.
inline TTransferOptions ImpatientOptions()
{
    auto options = TestTransferOptions();
    options.LowSpeedSeconds = 1;
    options.TotalTimeoutMs = 1500;
    return options;
}

// How often each account name is stored in the safebox.
inline std::map<QString, int> StoredNames(const DevServerFixture& server, int boxId = DevServerFixture::kBoxId)
{
    std::map<QString, int> names;
    for (const auto& record : server.records(boxId)) {
        if (record.kind == "account")
            ++names[QString::fromStdString(record.field("name").value_or(""))];
    }
    return names;
}

inline int CountRequests(const DevServerFixture& server, const std::string& method, const std::string& path)
{
    int count = 0;
    for (const auto& request : server.requests()) {
        if (request.method == method && request.path == path)
            ++count;
    }
    return count;
}

inline const QStringList kSecrets = {QString::fromLatin1(DevServerFixture::kPassword),
                                     QString::fromLatin1(DevServerFixture::kAccessKey)};
