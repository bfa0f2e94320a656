/*
 * Helpers shared by the CSV tests: they write files into a temporary folder, read bytes back as
 * lines through TTextReader, build string lists from UTF-8 literals and encode text as UTF-16LE.
 */
#include "tests/csv/CsvTestFiles.h"

#include "csv/TextReader.h"

#include <QBuffer>
#include <QFile>

QString TCsvTestDir::Write(const QString& name, const QByteArray& bytes)
{
    const QString path = FDir.filePath(name);
    QFile file(path);
    // Aborts rather than returning a path, so no test runs against a missing or partly written
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}

QStringList LinesOf(const QByteArray& bytes, TCodePage codePage)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    TTextReader reader(buffer, codePage);
    QStringList lines;
    // Each line view is copied into a QString because the list outlives the callback.
    reader.ReadLines([&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QStringList Utf8List(std::initializer_list<const char*> items)
{
    QStringList list;
    for (const char* item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

QByteArray Utf16Le(QStringView text)
{
    QByteArray bytes;
    for (QChar ch : text) {
        // Low byte first. Each UTF-16 code unit is written on its own, so U+1F511 becomes two
        // units and four bytes.
        bytes.append(char(ch.unicode() & 0xff));
        bytes.append(char(ch.unicode() >> 8));
    }
    return bytes;
}
