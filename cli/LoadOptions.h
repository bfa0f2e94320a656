#pragma once

#include "csv/CsvFiles.h"

#include <QString>
#include <QStringList>

// What the CSV options of a command line choose. The choices are held as the
// main window's controls would show them, so the parameters are built the way
// the Load button builds them.
struct TLoadOptions
{
    QString FileName;
    TCsvChoices Choices = DefaultChoices();
    bool ShowPasswords = false;
    // The columns come from the file's first line; the options above win for their fields.
    bool Header = false;
    bool KeepOtherColumns = false;
    // The --skip-if values as given, "COLUMN=TEXT" each.
    QStringList SkipIf;

    TCsvParamRec Params() const { return CsvParamsFromChoices(Choices); }
    static TCsvChoices DefaultChoices();
};

// Reads the CSV options out of a command line, one argument at a time, so that
// a command can mix them with options of its own.
class TLoadOptionParser
{
public:
    // When args[i] is a CSV option, takes it (and its value, moving i past it)
    // and returns true. Throws TUsageError for a missing or invalid value.
    bool Take(const QStringList& args, qsizetype& i);
    // Takes a positional argument as the file name; false when there already is one.
    bool TakeFile(const QString& arg);

    const TLoadOptions& Options() const { return FOptions; }

private:
    TLoadOptions FOptions;
    bool FHaveFile = false;
};

// The lines of a command's help that describe FILE and the CSV options.
QString LoadOptionsHelp();
