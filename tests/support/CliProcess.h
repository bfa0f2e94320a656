#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

#include <unistd.h>

// What one run of csvtovmr-cli gave; ExitCode is -1 when it did not exit normally.
struct TCliRun
{
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the command-line program (the target that includes this defines
// CSVTOVMR_CLI) with input on standard input and without a controlling
// terminal, so that it can never prompt and a test run from a terminal never
// waits for one.
inline TCliRun RunCliProcess(const QStringList& args, const QProcessEnvironment& environment,
                             const QByteArray& input = QByteArray())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(CSVTOVMR_CLI), args);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    TCliRun run;
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

// Writes bytes to a file of that name in dir and returns its path. A test
// cannot go on without its file, so failing to write it ends the test program.
inline QString WriteTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
    return path;
}
