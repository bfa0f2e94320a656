#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

using TFormFields = std::vector<std::pair<QString, QString>>;

// One name or value in the form encoding the server expects: a space becomes
// "+", A-Z a-z 0-9 and "*-._" stay, every other UTF-8 byte becomes %XX with
// upper-case hexadecimal digits. (libcurl's own escaping differs: it escapes
// "*", keeps "~" and writes a space as %20.)
QByteArray FormEncode(const QString& text);

// name=value pairs joined with "&", in the given order.
QByteArray FormBody(const TFormFields& fields);
