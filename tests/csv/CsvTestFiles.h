#pragma once

#include "csv/CsvFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

// A temporary folder for the files of one test.
class TCsvTestDir
{
public:
    // Writes bytes to a file of that name and returns its path.
    QString Write(const QString& name, const QByteArray& bytes);

private:
    QTemporaryDir FDir;
};

// The lines a document gets from these bytes, read with that code page.
QStringList LinesOf(const QByteArray& bytes, TCodePage codePage);

// Points "the system's ANSI code page" at a locale for the lifetime of the object.
class TScopedAnsiLocale
{
public:
    explicit TScopedAnsiLocale(const char* locale) { setenv("LC_ALL", locale, 1); }
    ~TScopedAnsiLocale() { unsetenv("LC_ALL"); }
};
