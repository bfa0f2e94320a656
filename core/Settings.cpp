/*
 * Decides where the settings file lives and reads or writes the program's remembered values
 * through TIniFile. The file sits beside the executable, named after it with ".ini", when that
 * file exists or its folder is writable; otherwise it goes under the user's config folder.
 * ReadSettings fills defaults for missing keys and bounds Sessions to 1..16. WriteSettings leaves
 * stored values alone for each argument left empty (or a negative separator), and strips any
 * password from the login URL before storing it.
 */
#include "core/Settings.h"

#include "core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {
const QString kCsvSection = QStringLiteral("Csv File");
const QString kVmrSection = QStringLiteral("Vaultmere");
const QString kSeparatorKey = QStringLiteral("Field separator");
const QString kDirKey = QStringLiteral("Dir");
const QString kUrlKey = QStringLiteral("Login URL");
const QString kDomainKey = QStringLiteral("Domain");
const QString kUsernameKey = QStringLiteral("Username");
const QString kCaFileKey = QStringLiteral("CA file");
const QString kSessionsKey = QStringLiteral("Sessions");
} // namespace

QString SettingsPathFor(const QString& executablePath)
{
    const QFileInfo info(executablePath);
    QString name = info.fileName();
    // Only the last extension is cut, and only when the dot is not the first character:
    // "csvtovmr.bin" gives "csvtovmr.ini", ".app" gives ".app.ini".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return info.path() + u'/' + name + QStringLiteral(".ini");
}

QString ChooseSettingsPath(const QString& executablePath, const QString& xdgConfigHome, const QString& homeDir,
                           const std::function<bool(const QString& folder)>& folderIsWritable)
{
    const QString beside = SettingsPathFor(executablePath);
    if (QFileInfo::exists(beside) || folderIsWritable(QFileInfo(executablePath).path()))
        return beside;
    // XDG_CONFIG_HOME counts only when it is an absolute path; empty or relative falls back to the
    // home folder's ".config".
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
    // The default -1 lets the caller tell that no separator is stored.
    settings.FieldSeparator = ini.ReadInteger(kCsvSection, kSeparatorKey, -1);
    settings.Dir = ini.ReadString(kCsvSection, kDirKey, QString());
    settings.LoginUrl = ini.ReadString(kVmrSection, kUrlKey, QString());
    settings.Domain = ini.ReadString(kVmrSection, kDomainKey, QStringLiteral("System"));
    settings.Username = ini.ReadString(kVmrSection, kUsernameKey, QString());
    const QString caFile = ini.ReadString(kVmrSection, kCaFileKey, QString()).trimmed();
    // A relative CA path is resolved against the settings file's folder, not the working
    // directory: "certs/ca.pem" beside "/opt/x/x.ini" gives "/opt/x/certs/ca.pem".
    if (!caFile.isEmpty())
        settings.CaFile = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(caFile));
    // A missing or unreadable value keeps the struct's own default, which is bounded too.
    settings.Sessions = std::clamp(ini.ReadInteger(kVmrSection, kSessionsKey, settings.Sessions), 1, 16);
    return settings;
}

void WriteSettings(const QString& path, int fieldSeparator, const QString& loginUrl, const QString& domain,
                   const QString& username, const QString& dir)
{
    // The folder under ~/.config does not exist before the first write.
    QDir().mkpath(FolderPart(path));
    TIniFile ini(path);
    if (fieldSeparator >= 0)
        ini.WriteInteger(kCsvSection, kSeparatorKey, fieldSeparator);
    if (!dir.isEmpty())
        ini.WriteString(kCsvSection, kDirKey, dir);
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
    // "/x.ini" gives "/", while a bare "x.ini" gives an empty folder.
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString StripUrlPassword(const QString& url)
{
    // Parsed as the session reads it: a URL without a scheme gets one first.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const bool addScheme = !scheme.match(url).hasMatch();
    const QString prefix = addScheme ? QStringLiteral("https://") : QString();
    const QString full = prefix + url;
    const auto withoutPrefix = [&](const QString& text) { return addScheme ? text.mid(prefix.size()) : text; };

    QUrl parsed(full);
    if (parsed.isValid()) {
        // With no password, the text is returned exactly as given, not re-encoded by the parser.
        if (parsed.password().isEmpty())
            return url;
        parsed.setPassword(QString());
        return withoutPrefix(parsed.toString());
    }
    // A password typed with "#", "?", "/" or "@" in it, unencoded, breaks the
    // URL: the parser sees the user info end early. The user info then runs to
    // the last "@", and what follows it is the host and the rest.
    const qsizetype authority = full.indexOf(QLatin1String("://")) + 3;
    const qsizetype at = full.lastIndexOf(u'@');
    // No "@" after the scheme means there is no user info to strip.
    if (at < authority)
        return url;
    const QString userInfo = full.mid(authority, at - authority);
    const qsizetype colon = userInfo.indexOf(u':');
    // User info without ":" carries no password, so the URL is kept unchanged.
    if (colon < 0)
        return url;
    QUrl rest(full.left(authority) + full.mid(at + 1));
    rest.setUserName(userInfo.left(colon), QUrl::DecodedMode);
    return withoutPrefix(rest.toString());
}
