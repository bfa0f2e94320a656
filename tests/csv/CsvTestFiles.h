#pragma once

#include "csv/CsvFiles.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTemporaryDir>

#include <cstdlib>
#include <initializer_list>

// UTF-8, comma-separated, name from column A and login from column B, these rows.
inline TCsvParamRec NameAndLogin(int firstRow = 0, int lastRow = TCsvParamRec::kLastRowEnd)
{
    TCsvParamRec params;
    params.Separator = u',';
    params.CodePage = TCodePage::cpUTF8;
    params.FirstRow = firstRow;
    params.LastRow = lastRow;
    params.Cols.NameClm = u'A';
    params.Cols.LoginClm = u'B';
    return params;
}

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

// Lists of texts written as UTF-8 literals.
QStringList Utf8List(std::initializer_list<const char*> items);
// The text as UTF-16 little endian bytes, without a byte-order mark.
QByteArray Utf16Le(QStringView text);

// Points "the system's ANSI code page" at a locale for the lifetime of the object.
class TScopedAnsiLocale
{
public:
    explicit TScopedAnsiLocale(const char* locale) { setenv("LC_ALL", locale, 1); }
    ~TScopedAnsiLocale() { unsetenv("LC_ALL"); }
};
