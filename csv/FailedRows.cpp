/*
 * Rebuilds a CSV of failed import rows by reading the source twice. The first pass goes through
 * the text and record readers to learn on which file line each wanted record starts and how many
 * lines it spans. The second pass takes the raw bytes, from which those lines are copied
 * unchanged. WriteFailedRows collects the wanted rows, RecordSpans turns them into line spans in
 * file order, CopySpans cuts the bytes, and WriteWhole writes the copy and the reasons file. The
 * spans must be ascending, because CopySpans only walks forward through the bytes.
 */
#include "csv/FailedRows.h"

#include "csv/CsvParser.h"
#include "csv/CsvRecords.h"
#include "csv/CsvValues.h"
#include "csv/TextReader.h"
#include "model/Errors.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <map>

namespace {

// The lines of one record in the file: from First, Count lines.
struct TLineSpan
{
    std::int64_t First = 0;
    std::int64_t Count = 0;
};

std::int64_t LinesIn(QStringView raw)
{
    // A break is an LF, or a CR not followed by LF, so a CR LF pair counts once: "a\r\nb\rc" gives
    // 3.
    std::int64_t lines = 1;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == u'\n' || (raw[i] == u'\r' && (i + 1 == raw.size() || raw[i + 1] != u'\n')))
            ++lines;
    }
    return lines;
}

QString ChangedSourceMessage(const QString& sourceFile)
{
    return QStringLiteral("The failed rows are no longer where they were in %1: the file has changed since it "
                          "was loaded.")
        .arg(QDir::toNativeSeparators(sourceFile));
}

// Finds the records of the wanted rows (ascending) by reading the source as the
// loader does; lines[row] is the file line the record must start on (0: any).
std::vector<TLineSpan> RecordSpans(QFile& file, const QString& sourceFile, const TCsvParamRec& params,
                                   const std::vector<std::int32_t>& rows,
                                   const std::map<std::int32_t, std::int64_t>& lines, TCodePage& codePage)
{
    std::vector<TLineSpan> spans;
    TTextReader reader(file, params.CodePage);
    codePage = reader.CodePage();
    TCsvRecordReader records(reader, IsCsvSeparator(params.Separator) ? params.Separator : QChar(), kCsvQuote);
    std::size_t next = 0;
    try {
        // Rows are ascending, so each record is read at most once and those before the next wanted
        // row are skipped.
        while (next < rows.size() && records.Next()) {
            if (records.Row() != rows[next])
                continue;
            const auto expected = lines.find(rows[next]);
            // A faulty record, or one starting on another line than the one recorded at load time
            // (0 meaning none recorded), shows the file no longer matches the load.
            if (records.Fault() != TCsvFault::None ||
                (expected != lines.end() && expected->second != 0 && expected->second != records.Line()))
                throw Exception(ChangedSourceMessage(sourceFile));
            spans.push_back({records.Line(), LinesIn(records.Text())});
            ++next;
        }
    } catch (const EEncodingError& error) {
        throw EEncodingError(WithCodePageHint(error.Message()));
    }
    // A wanted row beyond the file's last record also means the file changed.
    if (next < rows.size())
        throw Exception(ChangedSourceMessage(sourceFile));
    return spans;
}

QByteArrayView ByteOrderMark(QByteArrayView data, TCodePage codePage)
{
    for (const QByteArrayView mark : {QByteArrayView("\xEF\xBB\xBF"), QByteArrayView("\xFF\xFE")}) {
        // The three-byte mark belongs only to UTF-8 and the two-byte one only to UTF-16; any other
        // code page gets no mark.
        const bool ofCodePage = (mark.size() == 3) == (codePage == TCodePage::cpUTF8);
        if ((codePage == TCodePage::cpUTF8 || codePage == TCodePage::cpUTF16) && ofCodePage && data.startsWith(mark))
            return mark;
    }
    return {};
}

// Copies the lines of the spans out of the source's bytes. Lines end where the
// text reader ends them: at CR LF, LF or a lone CR, counted in the code units
// of the encoding (two bytes in UTF-16 LE).
QByteArray CopySpans(QByteArrayView data, TCodePage codePage, const std::vector<TLineSpan>& spans)
{
    const QByteArrayView mark = ByteOrderMark(data, codePage);
    QByteArray out(mark.data(), mark.size());
    const qsizetype unit = codePage == TCodePage::cpUTF16 ? 2 : 1;
    const auto unitAt = [&](qsizetype at) -> char {
        // In UTF-16 LE only a unit whose high byte is zero can be CR or LF; a unit cut off at the
        // end reads as no break.
        if (at + unit > data.size() || (unit == 2 && data[at + 1] != 0))
            return 0;
        return data[at];
    };
    qsizetype pos = mark.size();
    std::int64_t line = 1;
    for (const TLineSpan& span : spans) {
        while (line < span.First + span.Count && pos < data.size()) {
            qsizetype end = pos;
            while (end < data.size() && unitAt(end) != '\n' && unitAt(end) != '\r')
                end += unit;
            if (end < data.size())
                end += unitAt(end) == '\r' && unitAt(end + unit) == '\n' ? 2 * unit : unit;
            // With an odd trailing byte in UTF-16, end can step one past the data.
            end = std::min(end, data.size());
            if (line >= span.First)
                out.append(data.sliced(pos, end - pos));
            pos = end;
            ++line;
        }
    }
    return out;
}

void WriteWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(fileName)));
}

QString OneLine(QString text)
{
    for (QChar& ch : text) {
        // Keeps each reason on a single tab-separated line.
        if (ch == u'\r' || ch == u'\n' || ch == u'\t')
            ch = u' ';
    }
    return text;
}

} // namespace

QString ProposedFailedRowsFile(const QString& sourceFile)
{
    return QFileInfo(sourceFile).dir().filePath(FileBaseName(sourceFile) + QStringLiteral("-failed.csv"));
}

QString FailedRowsReasonsFile(const QString& csvFile)
{
    // The extension is stripped only if the last dot follows the last slash and is not the name's
    // first character: "out/failed.csv" gives "out/failed.reasons.txt", while "out/.csv" gives
    // "out/.csv.reasons.txt".
    const qsizetype slash = csvFile.lastIndexOf(u'/');
    const qsizetype dot = csvFile.lastIndexOf(u'.');
    return (dot > slash + 1 ? csvFile.left(dot) : csvFile) + QStringLiteral(".reasons.txt");
}

bool WriteFailedRows(const QString& sourceFile, const TCsvParamRec& params, const std::vector<TFailedAccount>& failed,
                     const QString& csvFile)
{
    if (failed.empty())
        return false;
    std::map<std::int32_t, std::int64_t> lines;
    if (params.FirstRow >= 2)
        lines.emplace(1, 1);
    for (const TFailedAccount& account : failed) {
        // The map sorts rows ascending and keeps one entry per row, so each record is copied once.
        if (account.Row > 0)
            lines.emplace(account.Row, account.Line);
    }
    std::vector<std::int32_t> rows;
    for (const auto& [row, line] : lines)
        rows.push_back(row);

    QFile file;
    OpenCsvFile(file, sourceFile);
    TCodePage codePage = params.CodePage;
    const std::vector<TLineSpan> spans = RecordSpans(file, sourceFile, params, rows, lines, codePage);
    // The record reader has consumed the file, so rewind before taking its bytes.
    if (!file.seek(0))
        throw EFileError(ReadErrorMessage(file.errorString()));
    // Mapped rather than read, so that a big source costs no memory of its own.
    const qint64 size = file.size();
    // When the file is empty or mapping fails, the bytes are read into memory instead.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray read = mapped ? QByteArray() : file.readAll();
    const QByteArrayView data = mapped ? QByteArrayView(mapped, size) : QByteArrayView(read);
    const QByteArray copy = CopySpans(data, codePage, spans);

    QString reasons;
    for (const TFailedAccount& account : failed) {
        reasons += QStringLiteral("Line %1\t%2\t%3\n")
                       .arg(account.Line > 0 ? QString::number(account.Line) : QStringLiteral("-"),
                            OneLine(account.Name), OneLine(account.Text));
    }
    WriteWhole(csvFile, copy);
    WriteWhole(FailedRowsReasonsFile(csvFile), reasons.toUtf8());
    return true;
}
