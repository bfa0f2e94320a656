#pragma once

#include "cli/LoadOptions.h"
#include "csv/CsvFiles.h"
#include "csv/RowRules.h"

#include <QString>

// The parameters and row rules of a load as the options ask for them. With
// --header the file's first line is read for the columns. Throws TUsageError
// when that line names no password column or a --skip-if names no column, and
// the loader's errors when the file cannot be read.
TCsvParamRec PlanLoad(const TLoadOptions& options, TRowRules& rules);

// Reads the accounts by the options and names on standard error the columns
// that held text but went nowhere. Returns kExitOk, or the exit code after
// printing what went wrong (usage errors with usage).
int LoadForCommand(const TLoadOptions& options, const QString& command, const QString& usage,
                   TAccountList& accounts);
