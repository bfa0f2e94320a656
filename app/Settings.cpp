/*
 * Finds, reads and writes the program's INI settings and cleans the values it writes.
 * DefaultSettingsPath passes the live executable path, environment and home folder into
 * ChooseSettingsPath, which takes the writability test as a parameter. ReadSettings and
 * WriteSettings go through TIniFile with the section and key names below, and WriteSettings uses
 * FolderPart and StripUrlPassword.
 */
#include "app/Settings.h"

#include "app/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kCsvSection = QStringLiteral("Csv File");
const QString kVmrSection = QStringLiteral("Vaultmere");
const QString kSeparatorKey = QStringLiteral("Field separator");
const QString kDirKey = QStringLiteral("Dir");
const QString kUrlKey = QStringLiteral("Login URL");
const QString kDomainKey = QStringLiteral("Domain");
const QString kUsernameKey = QStringLiteral("Username");
const QString kSessionsKey = QStringLiteral("Sessions");
} // namespace

QString SettingsPathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    QString name = info.fileName();
    // With dot > 0, a name whose only dot is its first character stays whole: "/opt/tool.bin"
    // gives "/opt/tool.ini", and ".tool" gives ".tool.ini".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return info.path() + u'/' + name + QStringLiteral(".ini");
}

QString ChooseSettingsPath(const QString& executablePath, const QString& xdgConfigHome, const QString& homeDir,
                           const std::function<bool(const QString& folder)>& folderIsWritable)
{
    const QString beside = SettingsPathFor(executablePath);
    // An existing file beside the executable is used even in a read-only folder; otherwise that
    // folder must be writable.
    if (QFileInfo::exists(beside) || folderIsWritable(QFileInfo(executablePath).path()))
        return beside;
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config, as the XDG base
    // directory rules ask.
    const QString configHome = !xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome)
                                   ? xdgConfigHome
                                   : homeDir + QStringLiteral("/.config");
    return configHome + QStringLiteral("/csvtovmr/csvtovmr.ini");
}

QString DefaultSettingsPath()
{
    const auto folderIsWritable = [](const QString& folder) {
        const QFileInfo info(folder);
        return info.isDir() && info.isWritable();
    };
    return ChooseSettingsPath(QCoreApplication::applicationFilePath(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                              QDir::homePath(), folderIsWritable);
}

TStoredSettings ReadSettings(const QString& path)
{
    const TIniFile ini(path);
    TStoredSettings settings;
    // A missing key gives -1, the value that chooses nothing; only the domain has a non-empty
    // default.
    settings.FieldSeparator = ini.ReadInteger(kCsvSection, kSeparatorKey, -1);
    settings.Dir = ini.ReadString(kCsvSection, kDirKey, QString());
    settings.LoginUrl = ini.ReadString(kVmrSection, kUrlKey, QString());
    settings.Domain = ini.ReadString(kVmrSection, kDomainKey, QStringLiteral("System"));
    settings.Username = ini.ReadString(kVmrSection, kUsernameKey, QString());
    settings.Sessions = std::clamp(ini.ReadInteger(kVmrSection, kSessionsKey, settings.Sessions), 1, 16);
    return settings;
}

void WriteSettings(const QString& path, int fieldSeparator, const QString& loginUrl, const QString& domain,
                   const QString& username)
{
    // The folder under ~/.config does not exist before the first write.
    QDir().mkpath(FolderPart(path));
    TIniFile ini(path);
    if (fieldSeparator >= 0)
        ini.WriteInteger(kCsvSection, kSeparatorKey, fieldSeparator);
    if (!loginUrl.isEmpty())
        ini.WriteString(kVmrSection, kUrlKey, StripUrlPassword(loginUrl));
    if (!domain.isEmpty())
        ini.WriteString(kVmrSection, kDomainKey, domain);
    if (!username.isEmpty())
        ini.WriteString(kVmrSection, kUsernameKey, username);
    ini.UpdateFile();
}

QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // For "/a.ini" the slash is at 0, so the root "/" comes back rather than an empty string;
    // "a.ini" has no slash and gives empty.
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString StripUrlPassword(const QString& url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    const qsizetype authorityStart = schemeEnd < 0 ? 0 : schemeEnd + 3;
    qsizetype authorityEnd = url.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = url.indexOf(stop, authorityStart);
        if (at >= 0 && at < authorityEnd)
            authorityEnd = at;
    }
    if (authorityEnd <= authorityStart)
        return url;
    const qsizetype userInfoEnd = url.lastIndexOf(u'@', authorityEnd - 1);
    if (userInfoEnd < authorityStart)
        return url;
    const qsizetype colon = url.indexOf(u':', authorityStart);
    if (colon < 0 || colon > userInfoEnd)
        return url;
    return url.left(colon) + url.mid(userInfoEnd);
}
