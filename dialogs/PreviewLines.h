#pragma once

#include <QString>
#include <QStringList>

// The first MaxLines lines of a file for the field map's preview, read as the
// loader reads them. The whole file is still decoded, so that bytes the
// encoding cannot decode are found wherever they are, but only the leading
// lines are kept. EncodingPos is the position in the encoding list: 1 UTF-8,
// 2 UTF-16 little endian, anything else the system's ANSI code page.
// Throws EFileError when the file cannot be opened, and the reader's
// EEncodingError, without a hint, when it cannot be decoded.
QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxLines);
