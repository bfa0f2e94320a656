/*
 * Tests the mapping from server message keys to user text. ServerErrorText takes a key, a subject,
 * a field name and a code. Known keys, matched regardless of case, give fixed texts, and any other
 * key comes back after "Error: ". FindServerMessage returns the row of a key in
 * kServerMessageKeys, or -1.
 */
#include "server/ServerMessages.h"

#include "tests/server/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct TTextCase
{
    const char* Name;
    QString Key;
    QString Subject;
    QString FieldName;
    int Code;
    QString Text;
};

class ErrorText : public ::testing::TestWithParam<TTextCase>
{
};

TEST_P(ErrorText, ReportText)
{
    const TTextCase& c = GetParam();
    EXPECT_EQ(ServerErrorText(c.Key, c.Subject, c.FieldName, c.Code), c.Text);
}

// For file.duplicate the field name wins over the subject, and the subject newPassword shows as
// "Password" in any case. No quoted prefix is added when neither is given. Unknown keys get "#code
// " only for the positive code here, and "%1" is left as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorText,
    ::testing::Values(
        TTextCase{"Known", "m:account.duplicate", "name", "", -1, "Account name is not unique"},
        TTextCase{"KnownInCapitals", "M:ACCOUNT.DUPLICATE", "", "", -1, "Account name is not unique"},
        TTextCase{"FileDuplicateNewPassword", "m:file.duplicate", "newPassword", "", -1,
                  "\"Password\": File or account name is not unique"},
        TTextCase{"FileDuplicateAnyCase", "M:File.Duplicate", "NEWPASSWORD", "", -1,
                  "\"Password\": File or account name is not unique"},
        TTextCase{"FileDuplicateSubject", "m:file.duplicate", "name", "", -1,
                  "\"name\": File or account name is not unique"},
        TTextCase{"FileDuplicateFieldName", "m:file.duplicate", "name", "Title", -1,
                  "\"Title\": File or account name is not unique"},
        TTextCase{"FileDuplicateNoSubject", "m:file.duplicate", "", "Title", -1, "File or account name is not unique"},
        TTextCase{"RequiredHasNoPrefix", "m:field.is.required", "name", "", -1, "Missing required field value"},
        TTextCase{"AccessDenied", "m:access.denied", "", "", -1, "Access denied"},
        TTextCase{"AccountAccessDenied", "m:account.access.denied", "", "", -1, "Access denied"},
        TTextCase{"LastRow", "m:AccessCodeValidator.missing", "", "", -1, "Missing access code"},
        TTextCase{"StatusLine", "HTTP/1.1 404 Not Found", "", "", -1, "Error: HTTP/1.1 404 Not Found"},
        TTextCase{"SizeMessage", "File size exceeded limit (15000000)", "", "", -1,
                  "Error: File size exceeded limit (15000000)"},
        TTextCase{"Empty", "", "", "", -1, "Error: "},
        TTextCase{"UnknownWithCode", "m:other", "", "", 404, "Error: #404 m:other"},
        TTextCase{"UnknownWithZero", "m:other %1", "", "", 0, "Error: m:other %1"}),
    [](const auto& info) { return info.param.Name; });

// Looking up each key in capitals must return its own row, so matching ignores case and no earlier
// key catches a later one. A bare prefix and an unknown key both give -1.
TEST(ServerMessages, EveryKeyFindsItsOwnRow)
{
    for (int row = 0; row < kServerMessageCount; ++row) {
        const QString key = QString::fromLatin1(kServerMessageKeys[size_t(row)]);
        EXPECT_EQ(FindServerMessage(key.toUpper()), row) << key.toStdString();
    }
    EXPECT_EQ(FindServerMessage(u"m:account"), -1);
    EXPECT_EQ(FindServerMessage(u"zzz"), -1);
}

} // namespace
