/*
 * Implements the safeboxes command. It parses the arguments, takes the password from VMR_PASSWORD
 * or a no-echo terminal prompt, and sets the optional CA file on the default transfer options. It
 * then connects a TVmr session and prints each safebox as its id, a tab and its label. The
 * password is read only after the command line has parsed, so a bad command line never prompts. A
 * listing that stops partway still prints what it found before reporting the failure.
 */
#include "cli/SafeboxesCommand.h"

#include "cli/CliOutput.h"
#include "cli/PasswordPrompt.h"
#include "core/ImportRun.h"
#include "server/TransferOptions.h"
#include "server/Vaultmere.h"

namespace {

QString Usage()
{
    return QStringLiteral("Usage: csvtovmr-cli safeboxes --url URL [--domain DOMAIN] --user USER [--cacert FILE]\n"
                          "                               [--allow-http]\n"
                          "\n"
                          "Logs in to the Vaultmere server at URL and prints every safebox the user can\n"
                          "reach, one a line: the safebox id, a tab and its label, in the server's order\n"
                          "with containers expanded in place.\n"
                          "\n"
                          "The password is taken from the environment variable VMR_PASSWORD, or asked for\n"
                          "on the terminal without echo; it is never given on the command line.\n"
                          "\n"
                          "  --url URL        the server's login URL (\"https://\" is added when the URL\n"
                          "                   names no scheme)\n"
                          "  --domain DOMAIN  the login domain, if the server uses one\n"
                          "  --user USER      the user name\n"
                          "  --cacert FILE    trust the CA certificates in FILE instead of the system's\n"
                          "  --allow-http     log in over plain http to another machine, although the\n"
                          "                   password then travels unencrypted\n"
                          "  --help           show this help\n"
                          "\n"
                          "Exit status: 0 when the whole list was read; 1 when the login failed, with\n"
                          "\"Connection error: ...\" on standard error, or when some level of the list could\n"
                          "not be read (what was found is printed, the reason goes to standard error), or\n"
                          "when the output could not be written; 2 for a wrong command line.");
}

struct TSafeboxesOptions
{
    QString Url;
    QString Domain;
    QString User;
    QString CaFile;
    bool AllowHttp = false;
};

// Every argument except --allow-http takes the next one as its value, and a repeated option
// overwrites the earlier value. haveUser records that --user appeared, so an empty user name still
// counts as given. --password is refused with its own message rather than as an unknown argument.
TSafeboxesOptions ParseOptions(const QStringList& args)
{
    TSafeboxesOptions options;
    bool haveUser = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString* target = nullptr;
        if (arg == QStringLiteral("--allow-http")) {
            options.AllowHttp = true;
            continue;
        }
        if (arg == QStringLiteral("--url")) {
            target = &options.Url;
        } else if (arg == QStringLiteral("--domain")) {
            target = &options.Domain;
        } else if (arg == QStringLiteral("--user")) {
            target = &options.User;
            haveUser = true;
        } else if (arg == QStringLiteral("--cacert")) {
            target = &options.CaFile;
        } else if (arg == QStringLiteral("--password")) {
            throw TUsageError{QStringLiteral("the password is never given on the command line; set VMR_PASSWORD "
                                             "or answer the prompt")};
        } else {
            throw TUsageError{QStringLiteral("unknown argument %1").arg(arg)};
        }
        // A value-taking option as the last argument has nothing to take.
        if (i + 1 >= args.size())
            throw TUsageError{QStringLiteral("%1 needs a value").arg(arg)};
        *target = args[++i];
    }
    if (options.Url.isEmpty())
        throw TUsageError{QStringLiteral("--url is missing")};
    if (!haveUser)
        throw TUsageError{QStringLiteral("--user is missing")};
    // A plain-http URL that TVmr::SendsInClear flags is refused unless --allow-http was given,
    // before any password is asked for.
    if (TVmr::SendsInClear(options.Url) && !options.AllowHttp)
        throw TUsageError{QStringLiteral("%1 is plain http to another machine: the password would travel "
                                         "unencrypted; use https, or add --allow-http to send it anyway")
                              .arg(options.Url)};
    return options;
}

} // namespace

int RunSafeboxesCommand(const QStringList& args)
{
    // --help anywhere wins before parsing, even next to bad arguments or in the place of an
    // option's value, as in "--user --help".
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        PrintLine(stdout, Usage());
        return kExitOk;
    }
    TSafeboxesOptions options;
    try {
        options = ParseOptions(args);
    } catch (const TUsageError& error) {
        return ReportUsageError(QStringLiteral("safeboxes"), error, Usage());
    }

    const std::optional<QString> password = ReadPassword(QStringLiteral("Password for %1: ").arg(options.User));
    // No environment variable and no terminal to ask on: there is no password, so there is no
    // login attempt.
    if (!password) {
        PrintLine(stderr, QStringLiteral("csvtovmr-cli safeboxes: no password: set VMR_PASSWORD or run it on a "
                                         "terminal"));
        return kExitFailure;
    }
    // Set before the session is created, so the connection trusts the given CA file.
    if (!options.CaFile.isEmpty())
        DefaultTransferOptions().CaFile = options.CaFile;

    // As the safebox button does: no access key is given to this session.
    TVmr session(options.Url, options.Domain, options.User, *password);
    if (!session.Connect()) {
        // kTlsUnavailable gets a fixed reason; every other failure uses the session's own message.
        const QString reason = session.ErrorCode() == TVmr::kTlsUnavailable ? QStringLiteral("TLS is not available")
                                                                            : session.ErrorMsg();
        PrintLine(stderr, TImportRun::ConnectionErrorText(reason));
        return kExitFailure;
    }
    TSafeboxList list;
    // GetSafeboxList returns false when some level could not be read; the entries it did find are
    // in list and are printed anyway.
    const bool complete = session.GetSafeboxList(list);
    for (const TSafeboxEntry& entry : list)
        PrintLine(stdout, QString::number(entry.Id) + u'\t' + VisibleText(entry.Text, false));
    if (!complete) {
        // The failure's message and code go to standard error after the partial list.
        PrintLine(stderr, QStringLiteral("csvtovmr-cli safeboxes: %1 (%2)")
                              .arg(TImportRun::ListingErrorText(session.ErrorMsg()))
                              .arg(session.ErrorCode()));
        return kExitFailure;
    }
    return kExitOk;
}
