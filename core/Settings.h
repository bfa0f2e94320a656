#pragma once

#include <QString>

#include <functional>

// What the settings file keeps between runs. Passwords, access keys, the safebox
// and the CSV choices other than the separator are never part of it.
struct TStoredSettings
{
    int FieldSeparator = -1; // position in the separator list; -1 chooses nothing
    QString Dir;             // a path whose folder starts the file dialog; empty: no change
    QString LoginUrl;
    QString Domain;
    QString Username;
    // A file of trusted CA certificates for the server's HTTPS, read only: the
    // user writes it. A relative path is taken from the settings file's folder.
    QString CaFile;
    // How many accounts an import sends at once; read only, never written.
    int Sessions = 4;
};

// The settings file of the running program (see ChooseSettingsPath).
QString DefaultSettingsPath();
// The file beside an executable: its path with the extension replaced by ".ini".
QString SettingsPathFor(const QString& executablePath);

// Beside the executable when a settings file already stands there or its folder
// is writable, as for a program unpacked into a folder of its own. An installed
// program cannot write beside itself (/usr/bin), so it keeps the file in
// $XDG_CONFIG_HOME/csvtovmr/csvtovmr.ini instead, or ~/.config/... when that
// variable is unset, empty or not an absolute path.
QString ChooseSettingsPath(const QString& executablePath, const QString& xdgConfigHome, const QString& homeDir,
                           const std::function<bool(const QString& folder)>& folderIsWritable);

// Missing files, sections and keys give the defaults (domain "System", 4
// sessions); Sessions is bounded to 1..16.
TStoredSettings ReadSettings(const QString& path);

// Writes the separator position when it is 0 or more, and each text only when it
// is not empty, so a field left empty keeps what was stored. A password in the
// URL is dropped. The file's folder is created when missing. Throws EFileError "Unable to write to <path>".
// dir, when not empty, is the last chosen CSV file, stored as "Dir".
void WriteSettings(const QString& path, int fieldSeparator, const QString& loginUrl, const QString& domain,
                   const QString& username, const QString& dir = QString());

// Everything before the path's last delimiter; for an entry right below the root,
// the root with its delimiter.
QString FolderPart(const QString& path);

// The URL without the password of its user information: "https://u:p@h/" gives
// "https://u@h/". Other URLs come back unchanged.
QString StripUrlPassword(const QString& url);
