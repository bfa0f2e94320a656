/*
 * Builds the multipart/form-data body of a file upload. MakeBoundary picks a delimiter that is
 * absent from the key and the file. UploadBody then writes the access key as a quoted-printable
 * text part and the file bytes unchanged. The file name is stripped of its directory and
 * header-encoded. The boundary passed to UploadBody should come from MakeBoundary with the same
 * key and data.
 */
#include "server/Multipart.h"

#include "server/HexDigits.h"

#include <QByteArrayView>
#include <QRandomGenerator>

namespace {

constexpr qsizetype kQpLineLength = 76;
constexpr qsizetype kWordBytes = 45; // 60 base64 characters: "=?UTF-8?B?" + 60 + "?=" is 72

void AppendEscaped(QByteArray& out, unsigned char byte)
{
    out += '=';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0F];
}

} // namespace

QByteArray QuotedPrintable(const QByteArray& bytes)
{
    // Blanks are escaped too: a literal blank at the end of a line is dropped
    // by readers, and escaping every one keeps the line breaking simple.
    QByteArray out;
    qsizetype lineLength = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        const bool literal = byte >= 33 && byte <= 126 && byte != '=';
        const qsizetype width = literal ? 1 : 3;
        // A line that goes on ends in the "=" of a soft break, so at most
        // kQpLineLength - 1 characters of text fit before it.
        if (lineLength + width > kQpLineLength - 1) {
            out += "=\r\n";
            lineLength = 0;
        }
        if (literal)
            out += c;
        else
            AppendEscaped(out, byte);
        lineLength += width;
    }
    return out;
}

QByteArray HeaderParameterText(const QString& text)
{
    bool plain = true;
    for (const QChar ch : text)
        plain = plain && ch.unicode() >= 0x20 && ch.unicode() <= 0x7E && ch != u'"';
    if (plain)
        return text.toLatin1();

    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype start = 0;
    while (start < utf8.size()) {
        qsizetype end = qMin(start + kWordBytes, utf8.size());
        // Back off so that no UTF-8 sequence is split between two words.
        while (end < utf8.size() && end > start + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QString FileNameWithoutDirectory(const QString& name)
{
    // lastIndexOf gives -1 when neither separator is present, so cut + 1 is 0 and the whole name
    // is kept; e.g. "C:\data\a.csv" gives "a.csv".
    const qsizetype cut = qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u':'));
    return name.mid(cut + 1);
}

QByteArray MakeBoundary(const QByteArray& accessKey, const std::uint8_t* data, std::int64_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (;;) {
        QByteArray random(16, Qt::Uninitialized);
        // The 16 bytes are filled as four 32-bit words, giving 32 hex digits after the prefix.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), 4);
        const QByteArray boundary = "CsvToVmr-" + random.toHex();
        // A candidate found in the file or the key is simply discarded, and a new one is drawn.
        if (!bytes.contains(boundary) && !accessKey.contains(boundary))
            return boundary;
    }
}

QByteArray UploadBody(const QByteArray& boundary, const QString& accessKey, const QString& fileName,
                      const std::uint8_t* data, std::int64_t size)
{
    QByteArray body;
    body.reserve(qsizetype(size) + 512);
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"KTX-Access-Code\"\r\n";
    body += "Content-Type: text/plain\r\n";
    body += "Content-Transfer-Encoding: quoted-printable\r\n";
    body += "\r\n";
    body += QuotedPrintable(accessKey.toUtf8());
    body += "\r\n";
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            HeaderParameterText(FileNameWithoutDirectory(fileName)) + "\"\r\n";
    body += "Content-Type: binary\r\n";
    body += "Content-Transfer-Encoding: binary\r\n";
    body += "\r\n";
    // Skipped for size 0, so an empty upload never reads data; its part still gets the CRLF and
    // the closing delimiter.
    if (size > 0)
        body.append(reinterpret_cast<const char*>(data), qsizetype(size));
    body += "\r\n";
    body += "--" + boundary + "--\r\n";
    return body;
}
