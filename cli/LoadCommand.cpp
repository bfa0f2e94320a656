#include "cli/LoadCommand.h"

#include "cli/AccountJson.h"
#include "cli/CliOutput.h"
#include "cli/LoadOptions.h"
#include "cli/LoadPlan.h"
#include "core/ErrorText.h"

namespace {

QString Usage()
{
    return QStringLiteral("Usage: csvtovmr-cli load FILE [options]\n"
                          "\n"
                          "Loads FILE into accounts and prints each account as one JSON object on a line\n"
                          "(UTF-8), in file order, with the keys \"title\", \"description\", \"notes\",\n"
                          "\"tags\", \"url\", \"username\", \"password\" and \"selected\".\n"
                          "\n") +
           LoadOptionsHelp() +
           QStringLiteral("\n"
                          "  --show-passwords    print each password; without it \"password\" is true or\n"
                          "                      false, telling whether the account has one\n"
                          "  --help              show this help\n"
                          "Options may also be written as --option=value.\n"
                          "\n"
                          "Exit status: 0 when the file was loaded; 1 when it could not be, with the\n"
                          "message on standard error and no accounts printed; 2 for a wrong command line\n"
                          "(also a first line that --header cannot map).");
}

} // namespace

int RunLoadCommand(const QStringList& args)
{
    TLoadOptionParser parser;
    try {
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args[i] == QStringLiteral("--help") || args[i] == QStringLiteral("-h")) {
                PrintLine(stdout, Usage());
                return kExitOk;
            }
            if (parser.Take(args, i))
                continue;
            if (args[i].startsWith(u'-') && args[i] != QStringLiteral("-"))
                throw TUsageError{QStringLiteral("unknown option %1").arg(args[i])};
            if (!parser.TakeFile(args[i]))
                throw TUsageError{QStringLiteral("only one FILE may be given")};
        }
        if (parser.Options().FileName.isEmpty())
            throw TUsageError{QStringLiteral("FILE is missing")};
    } catch (const TUsageError& error) {
        return ReportUsageError(QStringLiteral("load"), error, Usage());
    }

    const TLoadOptions& options = parser.Options();
    TAccountList accounts;
    if (const int status = LoadForCommand(options, QStringLiteral("load"), Usage(), accounts); status != kExitOk)
        return status;

    TOutputBuffer output(stdout);
    bool written = true;
    for (const auto& account : accounts) {
        char* room = output.Room(AccountJsonBound(*account));
        if (!room) {
            written = false;
            break;
        }
        output.Advance(WriteAccountJson(room, *account, options.ShowPasswords));
    }
    if (!output.Flush() || !written) {
        PrintLine(stderr, ErrorBoxText(QStringLiteral("Cannot write the accounts")));
        return kExitFailure;
    }
    // The process ends right after this: freeing a million accounts one by one
    // would only delay that, the system takes the memory back at once.
    static auto* const kept = new TAccountList;
    *kept = std::move(accounts);
    return kExitOk;
}
