#pragma once

#include "cli/ImportCommand.h"
#include "cli/LoadCommand.h"
#include "cli/SafeboxesCommand.h"

#include <QStringList>

#include <array>

// One command of csvtovmr-cli: its name, a line for the overview and the
// function that runs it with the arguments after its name.
struct TCliCommand
{
    const char* Name;
    const char* Summary;
    int (*Run)(const QStringList& args);
};

inline constexpr std::array kCliCommands{
    TCliCommand{"load", "read a CSV file into accounts and print them as JSON lines", RunLoadCommand},
    TCliCommand{"import", "import the accounts of a CSV file into a safebox and print the report", RunImportCommand},
    TCliCommand{"safeboxes", "log in and list the safeboxes the user can reach", RunSafeboxesCommand},
};
