/*
 * Keeps a settings file as its list of text lines and answers reads and writes by scanning those
 * lines, so a write changes only the line it targets. A read finds the first section header whose
 * name matches without regard to case, then the first key line inside that section. A write
 * replaces that line, or inserts a new key line after the section's last key line, or appends a
 * whole new section. UpdateFile rebuilds the file from the lines, using the line end seen when
 * reading, and ParseIniInteger turns stored text into a number.
 */
#include "core/IniFile.h"

#include "model/Errors.h"

#include <QFile>
#include <QSaveFile>

#include <utility>

#include <sys/stat.h>

namespace {
// Takes a line that is already trimmed; a line starting with ";" or "#" never counts as a key,
// even when it holds "=".
bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// The name of a "[name]" line, or a null string for any other line.
QString SectionName(const QString& line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return {};
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return {};
    // Text after the first "]" is ignored, so "[ Csv File ] x" names "Csv File"; a "[" line
    // without "]" is not a header.
    return trimmed.mid(1, close - 1).trimmed();
}

bool IsQuote(QChar ch)
{
    return ch == u'"' || ch == u'\'';
}

QString Unquote(const QString& value)
{
    // Strips one pair only when both ends are the same quote character: 'a' gives a, while 'a" is
    // kept as it is.
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

// Blanks around a value are not kept by reading, so a value that has them (or
// that looks quoted itself) is written in double quotes.
QString Quote(const QString& value)
{
    if (value.isEmpty())
        return value;
    const bool needsQuotes = value.front().isSpace() || value.back().isSpace() || IsQuote(value.front());
    return needsQuotes ? u'"' + value + u'"' : value;
}
} // namespace

TIniFile::TIniFile(QString fileName) : FFileName(std::move(fileName))
{
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A leading byte order mark would otherwise become part of the first line and hide a section
    // header there.
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // The file is treated as CRLF if any line has CRLF, and is written back that way; all lines
    // are then split on "\n" alone.
    if (text.contains(QLatin1String("\r\n")))
        FLineEnd = QStringLiteral("\r\n");
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    FLines = text.split(u'\n');
    // The final newline leaves an empty last element: "a\nb\n" splits into "a", "b", "". It is
    // dropped so that writing back does not add a blank line.
    if (!FLines.isEmpty() && FLines.back().isEmpty())
        FLines.removeLast();
}

int TIniFile::FindSection(const QString& section) const
{
    for (int i = 0; i < FLines.size(); ++i) {
        const QString name = SectionName(FLines[i]);
        if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TIniFile::SectionEnd(int sectionLine) const
{
    // Starts just after the header, so a key added to a section with no keys goes right below its
    // header. Blank and comment lines after the last key stay below the new key.
    int end = sectionLine + 1;
    for (int i = sectionLine + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines[i]).isNull())
            break;
        const QString trimmed = FLines[i].trimmed();
        if (!trimmed.isEmpty() && !IsComment(trimmed))
            end = i + 1;
    }
    return end;
}

TIniFile::TKeyLine TIniFile::FindKey(int sectionLine, const QString& key) const
{
    for (int i = sectionLine + 1; i < FLines.size(); ++i) {
        if (!SectionName(FLines[i]).isNull())
            break;
        const QString& line = FLines[i];
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" and comment lines are skipped; the key part is trimmed and compared
        // without regard to case, and the first match wins.
        if (eq < 0 || IsComment(line.trimmed()))
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return {i, Unquote(line.mid(eq + 1).trimmed())};
    }
    return {};
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int sectionLine = FindSection(section);
    if (sectionLine < 0)
        return defaultValue;
    const TKeyLine found = FindKey(sectionLine, key);
    return found.Line < 0 ? defaultValue : found.Value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    return ParseIniInteger(ReadString(section, key, QString()), defaultValue);
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QString line = key + u'=' + Quote(value);
    int sectionLine = FindSection(section);
    if (sectionLine < 0) {
        // A new section is set off by one blank line, unless the file is empty or already ends
        // with a blank line.
        if (!FLines.isEmpty() && !FLines.back().trimmed().isEmpty())
            FLines.append(QString());
        FLines.append(u'[' + section + u']');
        FLines.append(line);
        return;
    }
    const TKeyLine found = FindKey(sectionLine, key);
    if (found.Line >= 0)
        FLines[found.Line] = line;
    else
        FLines.insert(SectionEnd(sectionLine), line);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::UpdateFile() const
{
    QSaveFile file(FFileName);
    // A folder that does not let us create the temporary file may still let us
    // overwrite the settings file itself.
    file.setDirectWriteFallback(true);
    bool written = file.open(QIODevice::WriteOnly);
    // The file says which server and user name to try; only its owner reads it.
    if (written)
        written = fchmod(file.handle(), S_IRUSR | S_IWUSR) == 0;
    if (written) {
        QByteArray bytes;
        for (const QString& line : FLines)
            bytes += (line + FLineEnd).toUtf8();
        // Every line gets the line end, the last one included, and the file is committed only when
        // all the bytes went out.
        written = file.write(bytes) == bytes.size() && file.commit();
    }
    if (!written)
        throw EFileError(QStringLiteral("Unable to write to %1").arg(FFileName));
}

int ParseIniInteger(const QString& text, int defaultValue)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // "0xFFFFFFFF" becomes -1 through the cast; "0x1FFFFFFFF" does not fit toUInt and gives the
    // default. So does a decimal value outside int, or an empty text, as for a missing key.
    if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Eight hex digits cover the 32 bits, the top one being the sign.
        const uint value = trimmed.mid(2).toUInt(&ok, 16);
        return ok ? static_cast<int>(value) : defaultValue;
    }
    const int value = trimmed.toInt(&ok, 10);
    return ok ? value : defaultValue;
}
