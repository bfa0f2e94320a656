#pragma once

// Files whose quoted fields hold line breaks, with the records every reader of
// the program must find in them: the loader and the field map's preview are
// both held against this one table.

#include "csv/CsvSplit.h"

#include <QByteArray>
#include <QStringList>

#include <ostream>
#include <vector>

struct TExpectedRecord
{
    int Line; // the file line the record starts on
    QStringList Fields;
};

struct TRecordCase
{
    const char* Name;
    QByteArray Bytes; // UTF-8, comma separated
    std::vector<TExpectedRecord> Records; // the records before a fault
    TCsvFault Fault = TCsvFault::None;
    int FaultLine = 0;
};

inline void PrintTo(const TRecordCase& c, std::ostream* os)
{
    *os << c.Name;
}

inline QByteArray OpenFieldOfLines(int lines)
{
    QByteArray bytes = "a,b\n\"";
    for (int i = 0; i < lines; ++i)
        bytes += "x\n";
    return bytes + "\",c\n";
}

inline std::vector<TRecordCase> RecordCases()
{
    const auto u = [](const char* text) { return QString::fromUtf8(text); };
    return {
        {"OneLineRecordsAsBefore", "a,b\nc,\"d, e\"\n\n f ,g", {{1, {"a", "b"}}, {2, {"c", "d, e"}}, {3, {}}, {4, {"f", "g"}}}},
        {"BreakInTheFirstField", "\"a\nb\",x,y\nz,1\n", {{1, {"a\nb", "x", "y"}}, {3, {"z", "1"}}}},
        {"CrLfInAMiddleField", "n,\"l1\r\nl2\",c\r\nm,2\r\n", {{1, {"n", "l1\r\nl2", "c"}}, {3, {"m", "2"}}}},
        {"LoneCrInTheLastField", "n,l,\"x\ry\"\rm,2\r", {{1, {"n", "l", "x\ry"}}, {3, {"m", "2"}}}},
        {"DoubledQuoteAcrossTheBreak", "n,\"say \"\"\n\"\"hi\"\"\",c\n", {{1, {"n", u("say \"\n\"hi\""), "c"}}}},
        {"SeparatorsBlanksAndEmptyLinesInside", "n,\"a, b\n\n  c  \",d\nz\n",
         {{1, {"n", "a, b\n\n  c  ", "d"}}, {4, {"z"}}}},
        {"QuotedBlanksKeptUnquotedTrimmed", "  n  ,\"  pw  \",\"\tt \"\n", {{1, {"n", "  pw  ", "\tt "}}}},
        {"AccentsAndEmoji", "\xC5\x98" "e\xC5\x99icha,\"W1\xC2\xA7H1\n\xF0\x9F\x94\x91\"\n",
         {{1, {u("Řeřicha"), u("W1§H1\n🔑")}}}},
        {"QuoteNeverClosed", "a,b\nc,\"d\ne,f\n", {{1, {"a", "b"}}}, TCsvFault::OpenQuote, 2},
        {"TextAfterAClosingQuoteOnTheSecondLine", "a,b\nc,\"x\ny\"z,w\nq\n", {{1, {"a", "b"}}},
         TCsvFault::TextAfterQuote, 3},
        {"QuotedFieldPastTheBound", OpenFieldOfLines(10000), {{1, {"a", "b"}}}, TCsvFault::TooLong, 2},
        {"QuotedFieldJustWithinTheBound", OpenFieldOfLines(9998),
         {{1, {"a", "b"}}, {2, {QStringLiteral("x\n").repeated(9998), "c"}}}},
    };
}
