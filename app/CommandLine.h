#pragma once

#include <QString>
#include <QStringList>

// The CSV file named on the command line (`csvtovmr FILE.csv`, as a file
// manager's "Open with" starts us), made absolute against the current folder;
// a file: URL is taken as its local path. Empty when none is given.
QString CsvFileArgument(const QStringList& arguments, const QString& currentDir);
