#pragma once

#include "csv/CsvFiles.h"

#include <QString>

#include <cstdint>
#include <vector>

// An account that an import did not create, as its report line shows it.
struct TFailedAccount
{
    std::int32_t Row = 0;  // the account's record number in its source file; 0 when not read from one
    std::int64_t Line = 0; // the file line on which that record starts
    QString Name;          // the account's name
    QString Text;          // the report's error text
};

// The failed-rows file that the save dialog proposes: "<source>-failed.csv"
// beside the source file.
QString ProposedFailedRowsFile(const QString& sourceFile);
// The file that holds the reasons next to a failed-rows file: its name without
// the last extension, and ".reasons.txt".
QString FailedRowsReasonsFile(const QString& csvFile);

// Writes the records of the failed accounts as a CSV file that imports again
// with the same parameters, and the reasons beside it (FailedRowsReasonsFile).
//
// The source is read again the way the accounts were loaded (params), and the
// record of each failed account is copied byte for byte, line breaks and all,
// in file order and once each; a byte-order mark at the start of the source
// starts the copy as well. When the load started at row 2 or later, the
// source's first record (its header) comes first, so that the copy loads with
// the same start row. The reasons file (UTF-8) has one line per failure, in the
// order given: the file line, the name and the error text, tab-separated.
//
// Returns false and writes nothing when failed is empty. Throws EFileError,
// EEncodingError or, when the source no longer holds those records where they
// were, Exception; neither file is then left half written.
bool WriteFailedRows(const QString& sourceFile, const TCsvParamRec& params, const std::vector<TFailedAccount>& failed,
                     const QString& csvFile);
