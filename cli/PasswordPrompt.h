#pragma once

#include <QString>

#include <optional>

// The password from the environment variable VMR_PASSWORD when it is set,
// else asked for on the controlling terminal without echo. Nothing when there
// is neither (no terminal to ask on).
std::optional<QString> ReadPassword(const QString& prompt);

// The same for any secret: the environment variable when it is set, else the
// no-echo prompt on the terminal.
std::optional<QString> ReadSecret(const char* variable, const QString& prompt);
