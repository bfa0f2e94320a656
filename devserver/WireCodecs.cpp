/*
 * Byte-level codecs for the wire formats the server reads and writes: form-urlencoded bodies,
 * quoted-printable part data and base64, plus a UTF-8 code point count. The form and
 * quoted-printable decoders share hexValue to read "XX" escapes, and both keep an escape they
 * cannot read as written.
 */
#include "devserver/WireCodecs.h"

namespace vmrdev {

namespace {

// Returns -1 for any character that is not a hex digit, and callers take that as a reason to copy
// the escape unchanged.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string formDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parseForm(std::string_view body)
{
    std::vector<std::pair<std::string, std::string>> fields;
    while (!body.empty()) {
        auto amp = body.find('&');
        auto pair = body.substr(0, amp);
        // The body is split on "&" before decoding, so "%26" inside a value stays part of that
        // value.
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        // Empty pieces from "a=1&&b=2" or a trailing "&" are skipped. A piece without "=" gives a
        // key with an empty value.
        if (pair.empty()) {
            continue;
        }
        auto eq = pair.find('=');
        fields.emplace_back(formDecode(pair.substr(0, eq)),
                            eq == std::string_view::npos ? std::string{} : formDecode(pair.substr(eq + 1)));
    }
    return fields;
}

std::string quotedPrintableDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        // "=41" gives "A", "=\r\n" and "=\n" are soft breaks and are dropped, and any other "=" is
        // kept.
        if (i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (text.substr(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (text.substr(i + 1, 1) == "\n") {
            i += 1;
        } else {
            out += '=';
        }
    }
    return out;
}

std::string base64Encode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Each three bytes become four characters, and a tail of one or two bytes is padded, so "M"
    // encodes as "TQ==".
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        out += kBase64Alphabet[v >> 18 & 63];
        out += kBase64Alphabet[v >> 12 & 63];
        out += kBase64Alphabet[v >> 6 & 63];
        out += kBase64Alphabet[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        }
        out += kBase64Alphabet[v >> 18 & 63];
        out += kBase64Alphabet[v >> 12 & 63];
        out += i + 1 < bytes.size() ? kBase64Alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        // Decoding stops at the first "=". Any other character outside the alphabet, whitespace
        // and line breaks included, makes the whole result empty. Fewer than eight bits left at
        // the end are dropped.
        if (c == '=') {
            break;
        }
        auto pos = kBase64Alphabet.find(c);
        if (pos == std::string_view::npos) {
            return std::nullopt;
        }
        buffer = buffer << 6 | static_cast<unsigned>(pos);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(buffer >> bits & 0xFF);
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    for (char c : text) {
        // Counts every byte that is not a continuation byte (10xxxxxx), so "é" (0xC3 0xA9) counts
        // as one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

} // namespace vmrdev
