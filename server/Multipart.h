#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Quoted-printable (RFC 2045) of the bytes: printable ASCII except "=" as is,
// everything else (blanks included) =XX; lines of at most 76 characters joined
// by soft line breaks.
QByteArray QuotedPrintable(const QByteArray& bytes);

// A header parameter value: as is when it is printable ASCII without a double
// quote, else as RFC 2047 encoded words ("=?UTF-8?B?...?=", each at most 75
// characters, separated by a blank, never splitting a character).
QByteArray HeaderParameterText(const QString& text);

// The file name after its last backslash or colon.
QString FileNameWithoutDirectory(const QString& name);

// A boundary that occurs neither in the data nor in the access key.
QByteArray MakeBoundary(const QByteArray& accessKey, const std::uint8_t* data, std::int64_t size);

// The upload body: the access-code part, then the file part, then the closing
// delimiter. The Content-Type of the request is
// "multipart/form-data; boundary=" + boundary.
QByteArray UploadBody(const QByteArray& boundary, const QString& accessKey, const QString& fileName,
                      const std::uint8_t* data, std::int64_t size);
