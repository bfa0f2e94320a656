/*
 * Turns the first command-line argument into an absolute, cleaned file path.
 */
#include "app/CommandLine.h"

#include <QDir>
#include <QUrl>

QString CsvFileArgument(const QStringList& arguments, const QString& currentDir)
{
    if (arguments.size() < 2 || arguments.at(1).isEmpty())
        return {};
    const QString& argument = arguments.at(1);
    const QUrl url(argument);
    const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
    // Example: current folder /home/u and argument ../a.csv give /home/a.csv.
    return QDir::cleanPath(QDir(currentDir).absoluteFilePath(path));
}
