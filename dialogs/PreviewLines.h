#pragma once

#include <QString>
#include <QStringList>

// The first MaxLines lines of a file for the field map's preview, read as the
// loader reads them. EncodingPos is the position in the encoding list: 1 UTF-8,
// 2 UTF-16 little endian, anything else the system's ANSI code page. A
// byte-order mark of the chosen encoding is skipped; lines end at CR LF, LF or a
// lone CR. Only the lines kept are decoded, but a UTF file is checked to its end,
// so that it fails here exactly when it would fail to load.
// Throws EFileError when the file cannot be opened or read, and EEncodingError,
// without the hint to change the code page, when the bytes are not valid text.
QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxLines);
