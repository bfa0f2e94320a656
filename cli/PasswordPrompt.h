#pragma once

#include <QString>

#include <optional>

// A secret from the environment variable when it is set, else asked for on the
// controlling terminal without echo. Nothing when there is neither (no
// terminal to ask on). Never from the command line.
std::optional<QString> ReadSecret(const char* environmentVariable, const QString& prompt);

// The login password: ReadSecret from VMR_PASSWORD.
std::optional<QString> ReadPassword(const QString& prompt);
