/*
 * Tests the pure helpers that build a multipart upload body: quoted-printable encoding, header
 * parameter text, stripping a file name's directory, the exact body layout, and the choice of
 * boundary. None of them need a server. The expected byte strings pin down escaping, line lengths
 * and part order precisely.
 */
#include "server/Multipart.h"
#include "tests/server/QtPrinters.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

namespace {

TEST(QuotedPrintable, EscapesAndBreaksLines)
{
    EXPECT_EQ(QuotedPrintable("abc"), "abc");
    EXPECT_EQ(QuotedPrintable("a=b"), "a=3Db");
    // Space and tab are escaped wherever they occur, not only at the end of a line.
    EXPECT_EQ(QuotedPrintable("a b\t"), "a=20b=09");
    // CR and LF bytes are escaped too, so the only line breaks in the output are soft ones.
    EXPECT_EQ(QuotedPrintable(QString::fromUtf8("\xc3\xa9\r\n").toUtf8()), "=C3=A9=0D=0A");

    // A 102-byte input cannot fit on one line, so soft breaks ("=\r\n") appear. Splitting on '\n'
    // leaves each line's '\r' behind, hence the extra one allowed below.
    const QByteArray encoded = QuotedPrintable(QByteArray(100, 'x') + "==");
    const QList<QByteArray> lines = encoded.split('\n');
    for (const QByteArray& line : lines)
        EXPECT_LE(line.size(), 76 + 1) << line.constData(); // +1 for the '\r' left by split
    // Removing the soft breaks must give back the plain encoding, so the breaks add nothing but
    // line structure.
    EXPECT_EQ(QByteArray(encoded).replace("=\r\n", ""), QByteArray(100, 'x') + "=3D=3D");
    // An escape is never cut by a soft line break.
    EXPECT_FALSE(encoded.contains("=\r\n3D"));
}

TEST(HeaderParameter, PlainAsciiStaysOtherTextBecomesEncodedWords)
{
    EXPECT_EQ(HeaderParameterText("report 1.pdf"), "report 1.pdf");
    // Anything outside plain ASCII, or containing a quote or CR/LF, becomes a base64 encoded word
    // instead of being escaped inline.
    EXPECT_EQ(HeaderParameterText(QString::fromUtf8("\xc5\xa1.txt")), "=?UTF-8?B?xaEudHh0?=");
    EXPECT_EQ(HeaderParameterText("a\"b"), "=?UTF-8?B?YSJi?=");
    EXPECT_EQ(HeaderParameterText("a\r\nb"), "=?UTF-8?B?YQ0KYg==?=");

    // Long names: every word at most 75 characters, no character split.
    const QString name = QString(40, QChar(0x0161)); // 80 UTF-8 bytes
    // 80 bytes do not fit one encoded word, so several words separated by spaces come out.
    const QByteArray encoded = HeaderParameterText(name);
    QByteArray decoded;
    for (const QByteArray& word : encoded.split(' ')) {
        EXPECT_LE(word.size(), 75);
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
        // Each word is 10 characters of "=?UTF-8?B?" prefix and 2 of "?=" suffix around the
        // base64, so mid(10, size - 12) is the payload.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        EXPECT_TRUE(QString::fromUtf8(bytes).toUtf8() == bytes) << "split inside a character";
        decoded += bytes;
    }
    EXPECT_EQ(QString::fromUtf8(decoded), name);
}

TEST(FileName, DirectoryPartIsDropped)
{
    // Both a backslash and a drive colon end the directory part, and a trailing backslash leaves
    // an empty name.
    EXPECT_EQ(FileNameWithoutDirectory("C:\\keys\\id.pem"), "id.pem");
    EXPECT_EQ(FileNameWithoutDirectory("C:id.pem"), "id.pem");
    EXPECT_EQ(FileNameWithoutDirectory("id.pem"), "id.pem");
    EXPECT_EQ(FileNameWithoutDirectory("dir\\"), "");
}

TEST(UploadBody, ExactBytes)
{
    const std::uint8_t data[] = {0, '\r', '\n', 0xFF};
    // Layout, in order: the access key as a quoted-printable text part ("k=1" becomes "k=3D1"),
    // the file part with the directory removed from its name and the raw bytes including NUL, CR,
    // LF and 0xFF, then the closing boundary with a trailing "--".
    EXPECT_EQ(UploadBody("BND", "k=1", "C:\\x\\f.bin", data, 4),
              QByteArray("--BND\r\n"
                         "Content-Disposition: form-data; name=\"KTX-Access-Code\"\r\n"
                         "Content-Type: text/plain\r\n"
                         "Content-Transfer-Encoding: quoted-printable\r\n"
                         "\r\n"
                         "k=3D1\r\n"
                         "--BND\r\n"
                         "Content-Disposition: form-data; name=\"file\"; filename=\"f.bin\"\r\n"
                         "Content-Type: binary\r\n"
                         "Content-Transfer-Encoding: binary\r\n"
                         "\r\n") +
                  QByteArray("\0\r\n\xFF", 4) + "\r\n--BND--\r\n");
}

TEST(UploadBody, BoundaryIsNotInTheData)
{
    const QByteArray data(1000, '-');
    // Data made only of '-' must not contain the boundary, and the boundary depends on the data,
    // since it differs from the one made for empty data.
    const QByteArray boundary = MakeBoundary("key", reinterpret_cast<const std::uint8_t*>(data.constData()), 1000);
    EXPECT_FALSE(boundary.isEmpty());
    EXPECT_FALSE(data.contains(boundary));
    EXPECT_NE(boundary, MakeBoundary("key", nullptr, 0));
}

} // namespace
