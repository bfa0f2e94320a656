#pragma once

#include <QString>

// What the settings file keeps between runs. Passwords, access keys, the safebox
// and the CSV choices other than the separator are never part of it.
struct TStoredSettings
{
    int FieldSeparator = -1; // position in the separator list; -1 chooses nothing
    QString Dir;             // a path whose folder starts the file dialog; empty: no change
    QString LoginUrl;
    QString Domain;
    QString Username;
};

// The settings file beside the running executable: its path with the extension
// replaced by ".ini".
QString DefaultSettingsPath();
QString SettingsPathFor(const QString& executablePath);

// Missing files, sections and keys give the defaults (domain "System").
TStoredSettings ReadSettings(const QString& path);

// Writes the separator position when it is 0 or more, and each text only when it
// is not empty, so a field left empty keeps what was stored. A password in the
// URL is dropped. Throws EFileError "Unable to write to <path>".
void WriteSettings(const QString& path, int fieldSeparator, const QString& loginUrl, const QString& domain,
                   const QString& username);

// Everything before the path's last delimiter; for an entry right below the root,
// the root with its delimiter.
QString FolderPart(const QString& path);

// The URL without the password of its user information: "https://u:p@h/" gives
// "https://u@h/". Other URLs come back unchanged.
QString StripUrlPassword(const QString& url);
