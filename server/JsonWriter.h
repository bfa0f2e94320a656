#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

using TJsonPairs = std::vector<std::pair<QString, QString>>;

// A JSON string literal in plain ASCII: quote, backslash and slash get a
// backslash; \b \t \n \f \r for those five; every other character below U+0020
// or above U+007F as \uXXXX of its UTF-16 code unit (upper-case hexadecimal).
QByteArray JsonString(const QString& text);

// A flat object of string values, compact, in the given order, every pair
// written even when its value is empty.
QByteArray JsonObject(const TJsonPairs& pairs);
