#include "dialogs/PreviewLines.h"

#include "csv/CsvFiles.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QDir>
#include <QFile>

namespace {

TCodePage CodePageAt(int EncodingPos)
{
    switch (EncodingPos) {
    case 1:
        return TCodePage::cpUTF8;
    case 2:
        return TCodePage::cpUTF16;
    default:
        return TCodePage::cpDefault;
    }
}

} // namespace

QStringList ReadPreviewLines(const QString& FileName, int EncodingPos, int MaxLines)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(FileName), file.errorString()));

    TTextReader reader(file, CodePageAt(EncodingPos));
    QStringList lines;
    for (;;) {
        const QStringView line = reader.ReadLine();
        if (line.isEmpty() && reader.EndOfStream())
            break;
        if (lines.size() < MaxLines)
            lines << line.toString();
    }
    return lines;
}
