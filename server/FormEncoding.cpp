/*
 * Escapes text for a form-encoded request body and joins name/value pairs with it. FormBody passes
 * every name and value through FormEncode, so an "&" or "=" inside them is escaped and cannot
 * split a pair.
 */
#include "server/FormEncoding.h"

#include "server/HexDigits.h"

namespace {

bool KeptAsIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

} // namespace

QByteArray FormEncode(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (const char c : utf8) {
        if (KeptAsIs(c)) {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            // The unsigned cast keeps UTF-8 bytes of 0x80 and above from shifting as negatives;
            // e.g. "é" is C3 A9 and becomes %C3%A9.
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0x0F];
        }
    }
    return out;
}

QByteArray FormBody(const TFormFields& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += FormEncode(name);
        body += '=';
        body += FormEncode(value);
    }
    return body;
}
