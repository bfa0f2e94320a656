#include "cli/AccountJson.h"

#include <QChar>

namespace {

void AppendEscape(std::string& out, char16_t unit)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += digits[(unit >> shift) & 0xf];
}

} // namespace

void AppendJsonString(std::string& out, QStringView text)
{
    out += '"';
    const qsizetype size = text.size();
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = data[i];
        if (unit < 0x80) {
            switch (unit) {
            case u'"':
                out += "\\\"";
                break;
            case u'\\':
                out += "\\\\";
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
                out += "\\r";
                break;
            case u'\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20)
                    AppendEscape(out, unit);
                else
                    out += char(unit);
            }
        } else if (unit < 0x800) {
            out += char(0xC0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(unit, data[++i]);
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            AppendEscape(out, unit);
        } else {
            out += char(0xE0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        }
    }
    out += '"';
}

void AppendAccountJson(std::string& out, const TKeePass2VmrEntry& account, bool showPasswords)
{
    out += "{\"title\":";
    AppendJsonString(out, account.Title());
    out += ",\"description\":";
    AppendJsonString(out, account.Description());
    out += ",\"notes\":";
    AppendJsonString(out, account.Notes());
    out += ",\"tags\":";
    AppendJsonString(out, account.Tags());
    out += ",\"url\":";
    AppendJsonString(out, account.URL());
    out += ",\"username\":";
    AppendJsonString(out, account.UserName());
    out += ",\"password\":";
    if (showPasswords)
        AppendJsonString(out, account.Password());
    else
        out += account.Password().isEmpty() ? "false" : "true";
    out += account.Selected() ? ",\"selected\":true}\n" : ",\"selected\":false}\n";
}
