/*
 * Maps a POSIX locale name to the name of a Windows ANSI code page and decodes byte strings with
 * it. AnsiCodePageForLocale splits the name into language, territory and modifier and looks the
 * language up in a fixed table; SystemAnsiCodePage feeds it the first set variable of LC_ALL,
 * LC_CTYPE and LANG, and FromAnsi decodes with the result.
 */
#include "model/AnsiCodePage.h"

#include <QStringDecoder>

#include <array>
#include <cstdlib>
#include <string_view>

namespace {

struct LanguageCodePage
{
    std::string_view language;
    const char* codePage;
};

// Languages whose Windows ANSI code page is not windows-1252. Serbian and
// Chinese depend on more than the language and are decided in code.
constexpr std::array kLanguages{
    LanguageCodePage{"cs", "windows-1250"}, LanguageCodePage{"sk", "windows-1250"},
    LanguageCodePage{"pl", "windows-1250"}, LanguageCodePage{"hu", "windows-1250"},
    LanguageCodePage{"sl", "windows-1250"}, LanguageCodePage{"hr", "windows-1250"},
    LanguageCodePage{"bs", "windows-1250"}, LanguageCodePage{"ro", "windows-1250"},
    LanguageCodePage{"sq", "windows-1250"}, LanguageCodePage{"ru", "windows-1251"},
    LanguageCodePage{"uk", "windows-1251"}, LanguageCodePage{"be", "windows-1251"},
    LanguageCodePage{"bg", "windows-1251"}, LanguageCodePage{"mk", "windows-1251"},
    LanguageCodePage{"el", "windows-1253"}, LanguageCodePage{"tr", "windows-1254"},
    LanguageCodePage{"az", "windows-1254"}, LanguageCodePage{"he", "windows-1255"},
    LanguageCodePage{"ar", "windows-1256"}, LanguageCodePage{"fa", "windows-1256"},
    LanguageCodePage{"ur", "windows-1256"}, LanguageCodePage{"et", "windows-1257"},
    LanguageCodePage{"lv", "windows-1257"}, LanguageCodePage{"lt", "windows-1257"},
    LanguageCodePage{"vi", "windows-1258"}, LanguageCodePage{"th", "windows-874"},
    LanguageCodePage{"ja", "windows-932"},  LanguageCodePage{"ko", "windows-949"},
};

constexpr const char* kFallback = "windows-1252";

} // namespace

QByteArray AnsiCodePageForLocale(QStringView localeName)
{
    // language[_territory][.codeset][@modifier]
    const QString name = localeName.toString().trimmed();
    // The modifier is cut off first because it follows the codeset: sr_RS.UTF-8@latin gives
    // modifier latin and leaves sr_RS.UTF-8.
    const qsizetype at = name.indexOf(u'@');
    const QString modifier = at >= 0 ? name.mid(at + 1).toLower() : QString();
    const QString withoutModifier = at >= 0 ? name.left(at) : name;
    const qsizetype dot = withoutModifier.indexOf(u'.');
    const QString languageAndTerritory = dot >= 0 ? withoutModifier.left(dot) : withoutModifier;
    const qsizetype underscore = languageAndTerritory.indexOf(u'_');
    // Language is lower-cased and territory upper-cased, so zh_cn and ZH_CN both give zh and CN.
    const QString language = (underscore >= 0 ? languageAndTerritory.left(underscore) : languageAndTerritory).toLower();
    const QString territory = underscore >= 0 ? languageAndTerritory.mid(underscore + 1).toUpper() : QString();

    // Serbian takes windows-1250 only with the latin modifier; any other Serbian name gives
    // windows-1251.
    if (language == u"sr")
        return modifier == u"latin" ? "windows-1250" : "windows-1251";
    if (language == u"zh") {
        if (territory == u"CN" || territory == u"SG")
            return "windows-936";
        if (territory == u"TW" || territory == u"HK")
            return "windows-950";
        // Chinese with another territory or none, such as plain zh, falls back to windows-1252.
        return kFallback;
    }
    const QByteArray key = language.toLatin1();
    for (const auto& entry : kLanguages) {
        if (entry.language == std::string_view(key.constData(), size_t(key.size())))
            return entry.codePage;
    }
    // The C and POSIX locales, whose language is not in the table, end here.
    return kFallback;
}

QByteArray SystemAnsiCodePage()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty value counts as unset, so an empty LC_ALL with LANG=ru_RU.UTF-8 gives
        // windows-1251.
        if (value && *value)
            return AnsiCodePageForLocale(QString::fromLocal8Bit(value));
    }
    return kFallback;
}

QString FromAnsi(const char* text)
{
    if (!text)
        return {};
    QStringDecoder decoder(SystemAnsiCodePage().constData());
    // When Qt cannot build a decoder for the named page, the bytes are read as Latin-1 instead.
    if (!decoder.isValid())
        return QString::fromLatin1(text);
    return decoder.decode(QByteArrayView(text));
}
