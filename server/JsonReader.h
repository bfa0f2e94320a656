#pragma once

#include <QByteArray>
#include <QString>

#include <rapidjson/document.h>

#include <optional>

// Reading the server's JSON replies. Numbers are kept as the text the server
// wrote, so "id": 12 and "id": "12" read alike and nothing is rounded.

// Parses a UTF-8 reply whose top level is an object. False for anything else
// (not JSON, another top-level value). Deep nesting cannot exhaust the stack.
bool ParseJsonObject(const QByteArray& body, rapidjson::Document& document);

// The first pair of the object with exactly this key, or nullptr.
const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key);

// A value as text: a string its content, a number its text as sent, true,
// false and null as "true", "false", "null"; an object or array gives "".
QString JsonText(const rapidjson::Value& value);

// An optionally signed run of decimal digits that fits a 32-bit integer.
std::optional<int> DecimalInteger(const QString& text);
