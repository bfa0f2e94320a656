#pragma once

#include <QString>
#include <QStringList>

// A settings file of sections and key=value lines. Section and key names are
// matched without regard to case; the first of duplicate sections or keys is the
// one read and written. Writing keeps every other line of the file as it was
// (other sections, keys, comments, blank lines), so a file edited by hand
// survives the program.
class TIniFile
{
public:
    // Reads the file; a missing or unreadable file reads as empty.
    explicit TIniFile(QString fileName);

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // Decimal, or hexadecimal after "0x"; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // Changes the text in memory; UpdateFile puts it on disk.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);

    // Throws EFileError "Unable to write to <path>" when the file cannot be written.
    void UpdateFile() const;

private:
    struct TKeyLine
    {
        int Line = -1;
        QString Value;
    };

    int FindSection(const QString& section) const;
    // The line after the last key line of the section that starts after line sectionLine.
    int SectionEnd(int sectionLine) const;
    TKeyLine FindKey(int sectionLine, const QString& key) const;

    QString FFileName;
    QStringList FLines;
    QString FLineEnd = QStringLiteral("\n");
};

// The integer that a settings value states, or the default.
int ParseIniInteger(const QString& text, int defaultValue);
