/*
 * Entry point of the command-line tool. It prepares the process, then hands the arguments after
 * the first to the kCliCommands entry whose name matches the first. With no arguments or an
 * unknown name, the usage overview goes to standard error with kExitUsage; a help word prints it
 * to standard output with kExitOk. Running out of memory during a command becomes a one-line
 * error.
 */
#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/MemoryTuning.h"
#include "core/ErrorText.h"
#include "core/ProcessGuard.h"

#include <QCoreApplication>

#include <csignal>
#include <new>

namespace {

QString Overview()
{
    QString text = QStringLiteral("Usage: csvtovmr-cli COMMAND [arguments]\n"
                                  "\n"
                                  "Moves credentials from a CSV file into a Vaultmere safebox, without windows.\n"
                                  "\n"
                                  "Commands:\n");
    for (const TCliCommand& command : kCliCommands)
        text += QStringLiteral("  %1  %2\n").arg(QString::fromLatin1(command.Name).leftJustified(10), command.Summary);
    text += QStringLiteral("\nRun \"csvtovmr-cli COMMAND --help\" for the options of a command.");
    return text;
}

} // namespace

static int RunCommand(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // QCoreApplication must exist before arguments() is read, and mid(1) drops the program's own
    // name.
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintLine(stderr, Overview());
        return kExitUsage;
    }
    // Only the first argument selects the command; everything after it goes to the command
    // unchanged, help flags included.
    const QString name = args.takeFirst();
    if (name == QStringLiteral("--help") || name == QStringLiteral("-h") || name == QStringLiteral("help")) {
        PrintLine(stdout, Overview());
        return kExitOk;
    }
    for (const TCliCommand& command : kCliCommands) {
        if (name == QLatin1StringView(command.Name))
            return command.Run(args);
    }
    PrintLine(stderr, QStringLiteral("csvtovmr-cli: unknown command %1").arg(name));
    PrintLine(stderr, Overview());
    return kExitUsage;
}

int main(int argc, char** argv)
{
    KeepSecretsOutOfCoreDumps();
    // A closed pipe makes writing fail (and the command exit 1) instead of
    // ending the program silently.
    std::signal(SIGPIPE, SIG_IGN);
    TuneAllocatorForBulkLoading();
    int status = kExitFailure;
    try {
        status = RunCommand(argc, argv);
    } catch (const std::bad_alloc&) {
        PrintLine(stderr, QStringLiteral("csvtovmr-cli: ") + ErrorBoxText(QStringLiteral("Out of memory")));
        status = kExitFailure;
    }
    // A false OutputWasWritten overrides every status, success included, with kExitFailure.
    if (!OutputWasWritten())
        return kExitFailure;
    return status;
}
