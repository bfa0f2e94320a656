#pragma once

#include "csv/CsvSplit.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// The first lines of a file for the field map's preview, read as the loader
// reads them, each with the line break that ends it as it stands in the file
// (none after a last line without one). As many lines are read as make
// MaxRecords records under each of the three separators. EncodingPos is the
// position in the encoding list: 1 UTF-8, 2 UTF-16 little endian, anything else
// the encoding the file decides as the loader decides it (DecideCodePage). A
// byte-order mark of the encoding read is skipped; lines end at CR LF, LF or a
// lone CR. Only the lines kept are decoded, but a UTF file is checked to its
// end, so that it fails here exactly when it would fail to load.
// Throws EFileError when the file cannot be opened or read, and EEncodingError,
// without the hint to change the code page, when the bytes are not valid text.
QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxRecords);

// One record of the preview: its text (line breaks inside it included) and the
// file line it starts on. A quoted field that is not closed within the lines
// held, or within the bounds of a record, leaves its line on its own, with the
// fault and the line where the field opened.
struct TPreviewRecord
{
    QString Text;
    std::int64_t Line = 0;
    TCsvFault Fault = TCsvFault::None;
    std::int64_t FaultLine = 0;
};

// The first MaxRecords records of the lines that ReadPreviewLines gives.
QList<TPreviewRecord> PreviewRecords(const QStringList& Lines, QChar Separator, int MaxRecords);

// A row of the preview: the first MaxFields fields of a record, or, for a
// record the loader rejects, its text alone with the fault and the line the
// fault names.
struct TPreviewRow
{
    QStringList Fields;
    std::int64_t Line = 0;
    TCsvFault Fault = TCsvFault::None;
    std::int64_t FaultLine = 0;
};

// The rows of the first MaxRecords records, split as the loader splits them.
QList<TPreviewRow> PreviewRows(const QStringList& Lines, QChar Separator, int MaxRecords, int MaxFields);
