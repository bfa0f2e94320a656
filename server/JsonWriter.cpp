/*
 * Builds JSON request bodies out of string values only. JsonObject writes every key and value
 * through JsonString, so every output byte is ASCII whatever the input holds.
 */
#include "server/JsonWriter.h"

#include "server/HexDigits.h"

QByteArray JsonString(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case u'"':
            out += "\\\"";
            break;
        case u'\\':
            out += "\\\\";
            break;
        case u'/':
            out += "\\/";
            break;
        case u'\b':
            out += "\\b";
            break;
        case u'\t':
            out += "\\t";
            break;
        case u'\n':
            out += "\\n";
            break;
        case u'\f':
            out += "\\f";
            break;
        case u'\r':
            out += "\\r";
            break;
        default:
            if (u < 0x20 || u > 0x7F) {
                out += "\\u";
                out += kHexDigits[(u >> 12) & 0xF];
                out += kHexDigits[(u >> 8) & 0xF];
                out += kHexDigits[(u >> 4) & 0xF];
                out += kHexDigits[u & 0xF];
            } else {
                out += char(u);
            }
        }
    }
    out += '"';
    return out;
}

QByteArray JsonObject(const TJsonPairs& pairs)
{
    QByteArray out = "{";
    for (const auto& [key, value] : pairs) {
        // A size above 1 means a pair already follows the brace, so commas fall only between
        // pairs, and an empty list gives "{}".
        if (out.size() > 1)
            out += ',';
        out += JsonString(key);
        out += ':';
        out += JsonString(value);
    }
    out += '}';
    return out;
}
