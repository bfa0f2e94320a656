/*
 * Maps the server's message keys to English failure texts. The two arrays pair up by index, so row
 * n of the keys has text n. FindServerMessage searches a case-insensitively sorted copy of the
 * keys that remembers each one's row. ServerErrorText turns a key into the shown text and falls
 * back to a generic Error line for unknown keys.
 */
#include "server/ServerMessages.h"

#include <algorithm>
#include <vector>

const std::array<const char*, kServerMessageCount> kServerMessageKeys = {
    "m:account.access.denied",
    "m:account.duplicate",
    "m:account.name",
    "m:account.note",
    "m:account.id",
    "m:account.loginName",
    "m:account.password",
    "m:account.serverAddress",
    "m:account.password.note",
    "m:account.password.username",
    "m:account.passwordPattern",
    "m:account.passwordRe",
    "m:access.denied",
    "m:cfg.err.stringtoolong",
    "m:cfg.err.stringtooshort",
    "m:field.is.required",
    "m:file.duplicate",
    "m:AccessCodeValidator.invalid.password",
    "m:AccessCodeValidator.missing",
};

const std::array<const char*, kServerMessageCount> kServerMessageTexts = {
    "Access denied",
    "Account name is not unique",
    "Missing field Name",
    "Missing field Note",
    "Missing field ID",
    "Missing field Login",
    "Missing field Account password",
    "Missing field Address",
    "Missing access code to show account password",
    "Missing field User",
    "Missing field Password pattern",
    "Repeat account password",
    "Access denied",
    "Entered value is longer than maximum allowed length",
    "Entered value is shorter than minimum allowed length",
    "Missing required field value",
    "File or account name is not unique",
    "Invalid access code",
    "Missing access code",
};

namespace {

// One key with its index into kServerMessageTexts, so sorting the keys does not lose their pairing
// with the texts.
struct TKeyRow
{
    QString Key;
    int Row;
};

// The keys sorted without regard to case, each with its catalogue row; built
// on first use and kept for the life of the program.
const std::vector<TKeyRow>& ServerMessages()
{
    // This static is initialised once, on the first call, and C++ makes concurrent first callers
    // wait until that build has finished.
    static const std::vector<TKeyRow> sorted = [] {
        std::vector<TKeyRow> rows;
        for (int row = 0; row < kServerMessageCount; ++row)
            rows.push_back({QString::fromLatin1(kServerMessageKeys[size_t(row)]), row});
        std::sort(rows.begin(), rows.end(), [](const TKeyRow& a, const TKeyRow& b) {
            return QString::compare(a.Key, b.Key, Qt::CaseInsensitive) < 0;
        });
        return rows;
    }();
    return sorted;
}

} // namespace

int FindServerMessage(QStringView key)
{
    const auto& rows = ServerMessages();
    // The comparator uses the same case-insensitive order as the sort. lower_bound lands on the
    // first key not below the wanted one, and the equality test afterwards rejects a mere
    // neighbour. For example, "m:account" lands on "m:account.access.denied" and gives -1.
    const auto it = std::lower_bound(rows.begin(), rows.end(), key, [](const TKeyRow& row, QStringView wanted) {
        return QStringView(row.Key).compare(wanted, Qt::CaseInsensitive) < 0;
    });
    if (it == rows.end() || QStringView(it->Key).compare(key, Qt::CaseInsensitive) != 0)
        return -1;
    return it->Row;
}

QString ServerErrorText(const QString& key, const QString& subject, const QString& fieldName, int code)
{
    const int row = FindServerMessage(key);
    if (row < 0) {
        // For an unknown key "m:x", code 5 gives "Error: #5 m:x", and code 0 or below gives
        // "Error: m:x".
        if (code > 0)
            return QStringLiteral("%1: #%2 %3").arg(QStringLiteral("Error")).arg(code).arg(key);
        return QStringLiteral("%1: %2").arg(QStringLiteral("Error"), key);
    }
    const QString text = QString::fromLatin1(kServerMessageTexts[size_t(row)]);
    // Only a duplicate-file failure with a subject gets a field prefix. Subject "title" with
    // fieldName "newPassword" gives "Password": File or account name is not unique.
    if (key.compare(u"m:file.duplicate", Qt::CaseInsensitive) == 0 && !subject.isEmpty()) {
        QString name = fieldName.isEmpty() ? subject : fieldName;
        if (name.compare(u"newPassword", Qt::CaseInsensitive) == 0)
            name = QStringLiteral("Password");
        return u'"' + name + QStringLiteral("\": ") + text;
    }
    return text;
}
