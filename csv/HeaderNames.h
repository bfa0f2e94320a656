#pragma once

#include "csv/CsvFiles.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The names that the CSV exports of common password stores and browsers give
// their columns, and the mapping of a file's own header line onto the seven
// account fields.

// The known column names of each field, in field order (name, description,
// note, tags, address, login, password); within a field the better name first.
const std::array<QStringList, 7>& KnownHeaderNames();

// A column name as it is compared: case-folded, without blanks, "_" and "-".
QString HeaderKey(QStringView name);

// The column (1 for the first cell) of each field, in field order, that the
// header cells name; -1 for a field no cell names. Where several cells name one
// field, the better name wins, and of equal names the leftmost cell. Only the
// first 26 cells (A to Z) are looked at.
std::array<int, 7> ColumnsFromHeader(const QStringList& cells);

// Whether a header's mapping is worth taking on its own: it names the password
// column and at least one of the name, address and login columns.
bool IsUsableHeaderMap(const std::array<int, 7>& columns);

// The cells of a header line, split as the loader splits rows; a line break at
// its end is no part of it. A separator that is not comma, semicolon or tab is
// detected from the line; a byte-order mark at the start, also one decoded as
// ANSI characters, is no part of the first cell. A malformed line gives the
// cells before the fault.
QStringList HeaderCellsOfLine(QStringView line, QChar separator);

// The header cells of a file's first row, read with the code page of a load.
// Throws as the loader does when the file cannot be opened or decoded.
QStringList ReadHeaderCells(const QString& fileName, TCodePage codePage, QChar separator);

// The first cell whose name matches name as column names are compared; -1 when none.
int HeaderColumnOf(const QStringList& cells, QStringView name);
