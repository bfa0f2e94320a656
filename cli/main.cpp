#include "cli/CliOutput.h"
#include "cli/Commands.h"
#include "cli/MemoryTuning.h"

#include <QCoreApplication>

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

int main(int argc, char** argv)
{
    TuneAllocatorForBulkLoading();
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        PrintLine(stderr, Overview());
        return kExitUsage;
    }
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
