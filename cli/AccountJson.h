#pragma once

#include "model/KeeTypes.h"

#include <QStringView>

#include <cstddef>
#include <string>

// text as a JSON string in UTF-8: quotes, backslashes and control characters
// escaped; a lone surrogate, which UTF-8 cannot carry, as a \u escape.
// The Write form needs JsonStringBound(text) bytes at out and returns the end.
std::size_t JsonStringBound(QStringView text);
char* WriteJsonString(char* out, QStringView text);
void AppendJsonString(std::string& out, QStringView text);

// One account as a compact JSON object on a line of its own, with the keys
// "title", "description", "notes", "tags", "url", "username", "password" and
// "selected" in this order. Without showPasswords, "password" only tells
// whether there is one (true or false).
std::size_t AccountJsonBound(const TKeePass2VmrEntry& account);
char* WriteAccountJson(char* out, const TKeePass2VmrEntry& account, bool showPasswords);
void AppendAccountJson(std::string& out, const TKeePass2VmrEntry& account, bool showPasswords);
