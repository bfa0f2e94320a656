#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdio>

// Exit codes shared by every command.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1; // the work failed; the reason went to standard error
constexpr int kExitUsage = 2;   // the command line was wrong; the usage went to standard error

// A wrong command line: what is wrong, for the line before the usage text.
struct TUsageError
{
    QString Message;
};

// An option written "--option value" or "--option=value": its name without the
// "=value" part, and its value, which moves i to the last argument used.
QString OptionName(const QString& arg);
QString TakeOptionValue(const QStringList& args, qsizetype& i);

// Text from the server or from a file made safe for a terminal: every control
// character (C0, DEL, C1) is written as \xHH, so that no escape sequence
// reaches the terminal. Tabs and line ends ("\n", "\r\n") stay when keepLayout.
QString VisibleText(const QString& text, bool keepLayout);

// Writes text as UTF-8 to a stream, with a line end; control characters other
// than tabs and line feeds are made visible.
void PrintLine(std::FILE* stream, const QString& text);

// After a command: false, with a message on standard error, when anything
// written to standard output (or standard error) did not reach it.
bool OutputWasWritten();

// The usage error line followed by the usage text, on standard error.
int ReportUsageError(const QString& command, const TUsageError& error, const QString& usage);
