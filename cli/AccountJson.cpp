/*
 * Serializes text and account entries as UTF-8 JSON into buffers whose size the caller reserves
 * ahead. Each Bound function gives an upper limit in bytes. Each Write function fills a buffer of
 * at least that size and returns the end pointer. Each Append function grows a std::string by the
 * bound, writes into it, then shrinks it to the bytes actually written. WriteJsonString copies
 * runs of plain ASCII through CopyPlainAscii, eight at a time when SSE2 is available, and encodes
 * every other UTF-16 unit on its own. WriteAccountJson chains fixed key literals and string values
 * in one order.
 */
#include "cli/AccountJson.h"

#include <QChar>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies the run of plain ASCII at the start of data (no control character,
// quote or backslash: what JSON takes as it is) eight units at a time, and
// returns how many units it copied; the unit that ends the run, and a tail
// shorter than eight, are left to the caller.
qsizetype CopyPlainAscii(char*& out, const char16_t* data, qsizetype size)
{
    // Without SSE2 this stays 0, so the caller handles every unit one by one.
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(0x20);
    const __m128i lastAscii = _mm_set1_epi16(0x7F);
    const __m128i quote = _mm_set1_epi16(u'"');
    const __m128i backslash = _mm_set1_epi16(u'\\');
    // Only whole blocks of eight are taken. A block holding any special unit is left entirely to
    // the caller, even its plain units before that one.
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Signed comparisons: units from 0x8000 up count as below the space.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmplt_epi16(units, space), _mm_cmpgt_epi16(units, lastAscii)),
            _mm_or_si128(_mm_cmpeq_epi16(units, quote), _mm_cmpeq_epi16(units, backslash)));
        // The mask is nonzero when any of the eight lanes matched any test.
        if (_mm_movemask_epi8(special) != 0)
            break;
        // All eight units lie in 0x20..0x7F here, so the saturating pack to bytes is exact. The
        // low eight bytes are stored, one byte per unit, within the bound.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
        out += 8;
    }
#else
    (void)out;
    (void)data;
    (void)size;
#endif
    return i;
}

char* WriteEscape(char* out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = digits[(unit >> shift) & 0xf];
    return out;
}

// Copies N - 1 bytes so the literal's terminating NUL is left out: "\\n" is a 3-byte array and
// writes 2 bytes.
template <std::size_t N> char* WriteLiteral(char* out, const char (&text)[N])
{
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

} // namespace

std::size_t JsonStringBound(QStringView text)
{
    // Every UTF-16 unit takes at most six bytes (a \u escape), plus the quotes.
    return std::size_t(text.size()) * 6 + 2;
}

char* WriteJsonString(char* out, QStringView text)
{
    *out++ = '"';
    const qsizetype size = text.size();
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        // i now points at the unit that ended the run, or at a tail shorter than eight. The loop's
        // ++i then steps past the unit handled below.
        i += CopyPlainAscii(out, data + i, size - i);
        // Stops before data[i] would be read past the end.
        if (i == size)
            break;
        const char16_t unit = data[i];
        if (unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\') {
            *out++ = char(unit);
        } else if (unit < 0x80) {
            // The units below 0x80 that reach here are only control characters, the quote and the
            // backslash.
            switch (unit) {
            case u'"':
                out = WriteLiteral(out, "\\\"");
                break;
            case u'\\':
                out = WriteLiteral(out, "\\\\");
                break;
            case u'\n':
                out = WriteLiteral(out, "\\n");
                break;
            case u'\r':
                out = WriteLiteral(out, "\\r");
                break;
            case u'\t':
                out = WriteLiteral(out, "\\t");
                break;
            default:
                out = WriteEscape(out, unit);
            }
        } else if (unit < 0x800) {
            *out++ = char(0xC0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            // ++i also consumes the low unit. U+1F600 (D83D DE00) gives F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(unit, data[++i]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            // A high surrogate with no low one after it, or a low surrogate on its own.
            out = WriteEscape(out, unit);
        } else {
            *out++ = char(0xE0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3F));
            *out++ = char(0x80 | (unit & 0x3F));
        }
    }
    *out++ = '"';
    return out;
}

void AppendJsonString(std::string& out, QStringView text)
{
    const std::size_t start = out.size();
    out.resize(start + JsonStringBound(text));
    // The end pointer minus out.data() counts the earlier content too. data() is taken after the
    // first resize, so the pointer is current.
    out.resize(std::size_t(WriteJsonString(out.data() + start, text) - out.data()));
}

std::size_t AccountJsonBound(const TKeePass2VmrEntry& account)
{
    // The keys, punctuation and the longest literals take well under 128 bytes.
    return 128 + JsonStringBound(account.Title()) + JsonStringBound(account.Description()) +
           JsonStringBound(account.Notes()) + JsonStringBound(account.Tags()) + JsonStringBound(account.URL()) +
           JsonStringBound(account.UserName()) + JsonStringBound(account.Password());
}

char* WriteAccountJson(char* out, const TKeePass2VmrEntry& account, bool showPasswords)
{
    // The literals here and below add up to 96 bytes at most, "false" and ",\"selected\":false}\n"
    // included, inside AccountJsonBound's 128.
    out = WriteLiteral(out, "{\"title\":");
    out = WriteJsonString(out, account.Title());
    out = WriteLiteral(out, ",\"description\":");
    out = WriteJsonString(out, account.Description());
    out = WriteLiteral(out, ",\"notes\":");
    out = WriteJsonString(out, account.Notes());
    out = WriteLiteral(out, ",\"tags\":");
    out = WriteJsonString(out, account.Tags());
    out = WriteLiteral(out, ",\"url\":");
    out = WriteJsonString(out, account.URL());
    out = WriteLiteral(out, ",\"username\":");
    out = WriteJsonString(out, account.UserName());
    out = WriteLiteral(out, ",\"password\":");
    // Without showPasswords, an empty password gives false and any other gives true.
    if (showPasswords)
        out = WriteJsonString(out, account.Password());
    else if (account.Password().isEmpty())
        out = WriteLiteral(out, "false");
    else
        out = WriteLiteral(out, "true");
    if (account.Selected())
        return WriteLiteral(out, ",\"selected\":true}\n");
    return WriteLiteral(out, ",\"selected\":false}\n");
}

void AppendAccountJson(std::string& out, const TKeePass2VmrEntry& account, bool showPasswords)
{
    const std::size_t start = out.size();
    out.resize(start + AccountJsonBound(account));
    out.resize(std::size_t(WriteAccountJson(out.data() + start, account, showPasswords) - out.data()));
}
