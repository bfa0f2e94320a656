#pragma once

#include "csv/CsvSplit.h"

#include <QChar>
#include <QString>
#include <QStringView>

#include <cstdint>

class TTextReader;

// A record is one line of the file, or several when a quoted field holds line
// breaks. A record that spans lines may span at most this many lines and hold
// at most this many characters; a quoted field left open longer fails the read,
// so that a stray quote never swallows the rest of the file into one field.
inline constexpr std::int64_t kMaxRecordLines = 10000;
inline constexpr qsizetype kMaxRecordChars = qsizetype(1) << 20;

// Where the quote rules stand at the end of a line; only Quoted carries the
// record on to the next line.
enum class TCsvScanState : std::uint8_t
{
    FieldStart,
    Unquoted,
    Quoted,
    AfterQuote, // a closing quote was the last character
    Broken,     // text after a closing quote: the record is malformed and ends with the line
};

// Walks one line under the splitter's rules from state on. opened is set when a
// quoted field opens on this line and is still open at its end.
TCsvScanState ScanCsvLine(QStringView line, QChar separator, QChar quote, TCsvScanState state, bool& opened);

// The English line that follows the reader's message and names where the record went wrong.
QString CsvFaultText(TCsvFault fault, std::int64_t line);
// The reader's message for a malformed record, with that line.
QString CsvRecordErrorMessage(TCsvFault fault, std::int64_t line);
// The file line of the character at offset in a record that starts on firstLine.
std::int64_t CsvLineAt(QStringView record, qsizetype offset, std::int64_t firstLine);

// Gathers the lines of a record whose first line leaves a quoted field open.
class TCsvRecordJoiner
{
public:
    enum class TStep : std::uint8_t
    {
        Open,     // the quoted field goes on
        Complete, // the line ended the record
        TooLong,  // the record passed the bounds above
    };

    bool Active() const { return FActive; }
    // Starts a record with its first line, which leaves a quoted field open.
    void Start(QStringView line, QStringView lineBreak, std::int64_t lineNumber);
    // Adds the record's next line; the separator is the record's.
    TStep Add(QStringView line, QStringView lineBreak, std::int64_t lineNumber, QChar separator, QChar quote);
    void Reset() { FActive = false; }

    // The record so far: its lines with the breaks between them, as in the file.
    QStringView Text() const { return FText; }
    // The break after the last line added; empty when the data ended there.
    QStringView Break() const { return FBreak; }
    std::int64_t FirstLine() const { return FFirstLine; }
    // The line on which the quoted field still open was opened.
    std::int64_t OpenLine() const { return FOpenLine; }

private:
    QString FText;
    QString FBreak;
    std::int64_t FFirstLine = 0;
    std::int64_t FOpenLine = 0;
    std::int64_t FLines = 0;
    bool FActive = false;
};

// Reads a CSV file record by record. Each record comes with its text as in the
// file (line breaks inside it included), the break that ends it, the file line
// on which it starts and its number (row). Reading the same file with the same
// separator and encoding always gives the same records, so a row number picks
// one record again.
class TCsvRecordReader
{
public:
    // separator U+0000: detected from the first non-empty line.
    TCsvRecordReader(TTextReader& reader, QChar separator, QChar quote);

    // The next record; false at the end of the data. A quoted field that is still
    // open at the end of the data or past the bounds ends reading with Fault()
    // set to OpenQuote or TooLong and the record holding the rest (or the
    // record so far).
    bool Next();

    QStringView Text() const { return FText; }
    QStringView Break() const { return FBreak; }
    // Text and Break together: the record's own characters as in the file.
    QString Raw() const { return FText.toString() + FBreak.toString(); }
    std::int64_t Line() const { return FLine; }
    std::int64_t Row() const { return FRow; }
    QChar Separator() const { return FSeparator; }
    TCsvFault Fault() const { return FFault; }
    std::int64_t FaultLine() const { return FFaultLine; }

private:
    TTextReader& FReader;
    QChar FSeparator;
    QChar FQuote;
    TCsvRecordJoiner FJoiner;
    QStringView FText;
    QStringView FBreak;
    std::int64_t FLine = 0;
    std::int64_t FRow = 0;
    std::int64_t FLinesRead = 0;
    TCsvFault FFault = TCsvFault::None;
    std::int64_t FFaultLine = 0;
    bool FDone = false;
};

// How a grid cell shows a text of several lines in one row: its first line and
// "…"; a text of one line as it is.
QString FirstLineOf(const QString& text);
