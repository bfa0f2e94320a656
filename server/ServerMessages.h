#pragma once

#include <QString>
#include <QStringView>

#include <array>

// The message keys the server uses for its validation failures, and their
// English texts, row by row.
inline constexpr int kServerMessageCount = 19;
extern const std::array<const char*, kServerMessageCount> kServerMessageKeys;
extern const std::array<const char*, kServerMessageCount> kServerMessageTexts;

// The catalogue row of a key, looked up without regard to case by bisection of
// the keys sorted once; -1 for a key that is not in the catalogue.
int FindServerMessage(QStringView key);

// The text for a failure: the catalogue text of a known key (for
// "m:file.duplicate" with a subject prefixed by the quoted field name, FieldName
// in place of Subject when given, "newPassword" shown as Password); otherwise
// "Error: #Code Key" for a Code above 0, else "Error: Key".
QString ServerErrorText(const QString& key, const QString& subject, const QString& fieldName, int code);
