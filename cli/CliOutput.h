#pragma once

#include <QString>

#include <cstdio>
#include <string>

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the work failed; the reason went to standard error
constexpr int kExitUsage = 2;   // the command line was wrong; the usage went to standard error

// A wrong command line: what is wrong, for the line before the usage text.
struct TUsageError
{
    QString Message;
};

// Writes text as UTF-8 to a stream, with a line end.
void PrintLine(std::FILE* stream, const QString& text);

// The usage error line followed by the usage text, on standard error.
int ReportUsageError(const QString& command, const TUsageError& error, const QString& usage);

// Collects UTF-8 output and writes it in large pieces.
class TOutputBuffer
{
public:
    explicit TOutputBuffer(std::FILE* stream) : FStream(stream) { FText.reserve(kChunk * 2); }

    std::string& Text() { return FText; }
    // Writes the collected text once enough has gathered; false if writing failed.
    bool Spill() { return FText.size() < kChunk || Flush(); }
    // Writes all collected text; false if writing failed.
    bool Flush();

private:
    static constexpr std::size_t kChunk = 1 << 20;
    std::FILE* FStream;
    std::string FText;
};
