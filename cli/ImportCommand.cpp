/*
 * Runs the import command. First --help is checked, then ParseOptions turns the arguments into
 * TImportOptions or throws TUsageError, which becomes exit status 2. The file is loaded with the
 * load options, and every account is ticked. The password and then the access key are read. A
 * TTerminalImportView and a TImportRun with strict safebox matching carry out the import.
 * ExitStatus maps the run's outcome, and the accounts as the run left them, to the exit status.
 * Failed rows are written afterwards when asked for.
 */
#include "cli/ImportCommand.h"

#include "cli/CliOutput.h"
#include "cli/LoadOptions.h"
#include "cli/LoadPlan.h"
#include "cli/PasswordPrompt.h"
#include "cli/TerminalImportView.h"
#include "core/ErrorText.h"
#include "core/ImportRun.h"
#include "model/Errors.h"
#include "server/JsonReader.h"
#include "server/TransferOptions.h"
#include "server/Vaultmere.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Printed for --help and after every usage error. The load options' own help sits between the
// import's description and its option list.
QString Usage()
{
    return QStringLiteral("Usage: csvtovmr-cli import FILE [options] --url URL [--domain DOMAIN] --user USER\n"
                          "                            (--safebox NAME | --safebox-id N) [--yes]\n"
                          "                            [--cacert FILE] [--allow-http] [--sessions N]\n"
                          "                            [--failed-rows OUT]\n"
                          "\n"
                          "Loads FILE into accounts, ticks every one of them and imports them into the\n"
                          "safebox NAME of the Vaultmere server at URL, as the Import button does: the\n"
                          "safebox is found by its name as the server lists it, one login is made for\n"
                          "every account, and the report is printed on standard output (line ends LF,\n"
                          "tabs kept). Ctrl+C asks whether to stop; after yes no new account starts,\n"
                          "logins in progress are cut and records already sent are awaited.\n"
                          "\n"
                          "NAME must single out one safebox: the one whose label equals it (case\n"
                          "ignored), else the one labelled \"/NAME\". When several match, or only labels\n"
                          "that contain NAME, nothing is imported and the candidates are listed with\n"
                          "their ids; choose one with --safebox-id. Nothing is imported either when the\n"
                          "safebox list cannot be read completely.\n"
                          "\n"
                          "The password and the access key are taken from the environment variables\n"
                          "VMR_PASSWORD and VMR_ACCESS_KEY, or asked for on the terminal without echo;\n"
                          "they are never given on the command line.\n"
                          "\n") +
           LoadOptionsHelp() +
           QStringLiteral("\n"
                          "  --url URL           the server's login URL (\"https://\" is added when the URL\n"
                          "                      names no scheme)\n"
                          "  --domain DOMAIN     the login domain, if the server uses one\n"
                          "  --user USER         the user name\n"
                          "  --safebox NAME      the target safebox, as the safebox list shows it\n"
                          "  --safebox-id N      the target safebox by its id (see the safeboxes command)\n"
                          "  --allow-http        log in over plain http to another machine, although the\n"
                          "                      password and access key then travel unencrypted\n"
                          "  --yes               answer the questions with yes instead of asking them on\n"
                          "                      the terminal\n"
                          "  --cacert FILE       trust the CA certificates in FILE instead of the system's\n"
                          "  --sessions N        send up to N accounts at once, each on its own login\n"
                          "                      (1 to 16, default 4); 1 sends them one after another\n"
                          "  --failed-rows OUT   when some account was not created, write the records of\n"
                          "                      those accounts to OUT, byte for byte as FILE holds them\n"
                          "                      (after FILE's first record when --first-row is 2 or\n"
                          "                      more), and one line per failure (line, name, error) to\n"
                          "                      OUT without its extension plus \".reasons.txt\"; OUT\n"
                          "                      then imports with the same options; nothing is written\n"
                          "                      when every account was created\n"
                          "  --help              show this help\n"
                          "Options may also be written as --option=value.\n"
                          "\n"
                          "Exit status: 0 when every account was created; 3 when the run finished but\n"
                          "some account was not created (see the report); 1 when the run could not\n"
                          "start (the file held no account, the login, the safebox list or the safebox\n"
                          "failed, or the answer was no) or the output or the failed rows could not be\n"
                          "written, with the reason on standard error; 2 for a wrong command line.");
}

// Valued options are kept as the text given. The Have flags record whether --user, --safebox or
// --safebox-id appeared at all, so "--user=" counts as given with an empty name. SafeboxIdText is
// parsed into SafeboxId only after all arguments are read.
struct TImportOptions
{
    TLoadOptions Load;
    TImportLogin Login;
    QString Safebox;
    QString SafeboxIdText;
    std::optional<int> SafeboxId;
    QString CaFile;
    QString Sessions;
    QString FailedRows;
    bool HaveUser = false;
    bool HaveSafebox = false;
    bool HaveSafeboxId = false;
    bool AssumeYes = false;
    bool AllowHttp = false;
};

// Takes one of the import's own valued options; false when args[i] is none of them.
bool TakeOwnOption(const QStringList& args, qsizetype& i, TImportOptions& options)
{
    // OptionName drops any "=value", so "--url=x" and "--url x" both match "--url".
    const QString option = OptionName(args[i]);
    // Maps each import option to the field it fills. An option given twice keeps its last value.
    const std::array<std::pair<QString, QString*>, 8> valued{{
        {QStringLiteral("--url"), &options.Login.Url},
        {QStringLiteral("--domain"), &options.Login.Domain},
        {QStringLiteral("--user"), &options.Login.UserName},
        {QStringLiteral("--safebox"), &options.Safebox},
        {QStringLiteral("--safebox-id"), &options.SafeboxIdText},
        {QStringLiteral("--cacert"), &options.CaFile},
        {QStringLiteral("--sessions"), &options.Sessions},
        {QStringLiteral("--failed-rows"), &options.FailedRows},
    }};
    const auto found =
        std::find_if(valued.begin(), valued.end(), [&](const auto& entry) { return entry.first == option; });
    // False lets ParseOptions offer the argument to the load options next.
    if (found == valued.end())
        return false;
    *found->second = TakeOptionValue(args, i);
    // The flags are ORed, so they stay set once any occurrence has been seen.
    options.HaveUser |= option == QStringLiteral("--user");
    options.HaveSafebox |= option == QStringLiteral("--safebox");
    options.HaveSafeboxId |= option == QStringLiteral("--safebox-id");
    return true;
}

// Reads all arguments in one pass, then checks them in a fixed order. The first failed check
// throws, so only one problem is reported at a time.
TImportOptions ParseOptions(const QStringList& args)
{
    TImportOptions options;
    TLoadOptionParser load;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The two flags without a value are matched exactly, before any valued option.
        if (arg == QStringLiteral("--yes")) {
            options.AssumeYes = true;
            continue;
        }
        if (arg == QStringLiteral("--allow-http")) {
            options.AllowHttp = true;
            continue;
        }
        // A prefix test, so "--access-key" and "--access-key=..." are both refused. It runs before
        // the unknown-option test, so the message points to the environment variable instead.
        if (arg.startsWith(QStringLiteral("--access-key")))
            throw TUsageError{QStringLiteral("the access key is never given on the command line; set "
                                             "VMR_ACCESS_KEY or answer the prompt")};
        // Import options are tried first, then the load options.
        if (TakeOwnOption(args, i, options) || load.Take(args, i))
            continue;
        // A lone "-" is not taken as an option and goes on to TakeFile.
        if (arg.startsWith(u'-') && arg != QStringLiteral("-"))
            throw TUsageError{QStringLiteral("unknown option %1").arg(arg)};
        // TakeFile returns false once a file has already been taken.
        if (!load.TakeFile(arg))
            throw TUsageError{QStringLiteral("only one FILE may be given")};
    }
    options.Load = load.Options();
    if (options.Load.FileName.isEmpty())
        throw TUsageError{QStringLiteral("FILE is missing")};
    if (options.Login.Url.isEmpty())
        throw TUsageError{QStringLiteral("--url is missing")};
    if (!options.HaveUser)
        throw TUsageError{QStringLiteral("--user is missing")};
    // Equal flags mean both were given or neither was; the message tells which.
    if (options.HaveSafebox == options.HaveSafeboxId)
        throw TUsageError{options.HaveSafebox ? QStringLiteral("give --safebox or --safebox-id, not both")
                                              : QStringLiteral("--safebox is missing")};
    if (options.HaveSafeboxId) {
        // Text that is not a whole number gives no value. Zero and negative ids are refused too.
        options.SafeboxId = DecimalInteger(options.SafeboxIdText);
        if (!options.SafeboxId || *options.SafeboxId <= 0)
            throw TUsageError{QStringLiteral("--safebox-id needs a positive whole number")};
    }
    // Checked on the URL as given, before any password is asked for.
    if (TVmr::SendsInClear(options.Login.Url) && !options.AllowHttp)
        throw TUsageError{QStringLiteral("%1 is plain http to another machine: the password and access key would "
                                         "travel unencrypted; use https, or add --allow-http to send them anyway")
                              .arg(options.Login.Url)};
    // Only a given value is checked. The range comes from TImportRun's limits.
    if (!options.Sessions.isEmpty()) {
        bool number = false;
        const int sessions = options.Sessions.toInt(&number);
        if (!number || sessions < TImportRun::kMinSessions || sessions > TImportRun::kMaxSessions)
            throw TUsageError{QStringLiteral("--sessions takes a number from %1 to %2")
                                  .arg(TImportRun::kMinSessions)
                                  .arg(TImportRun::kMaxSessions)};
    }
    return options;
}

// Outcomes where the run never sent accounts give kExitFailure. Declined and Cancelled also say
// that nothing was imported. The other outcomes fall through: any error counted by the run, or any
// account still ticked afterwards, counts as not created and gives kExitSomeFailed.
int ExitStatus(const TImportResult& result, const TAccountList& accounts)
{
    switch (result.Outcome) {
    case TImportOutcome::LoginFailed:
    case TImportOutcome::NotFound:
    case TImportOutcome::ListingFailed:
    case TImportOutcome::Ambiguous:
        return kExitFailure;
    case TImportOutcome::Declined:
    case TImportOutcome::Cancelled:
        PrintLine(stderr, QStringLiteral("csvtovmr-cli import: nothing was imported"));
        return kExitFailure;
    case TImportOutcome::Finished:
    case TImportOutcome::AbortedByUser:
    case TImportOutcome::Stopped:
        break;
    }
    // Every account was ticked before the run, so an account still ticked here is one the run did
    // not create.
    const bool allCreated = std::none_of(accounts.begin(), accounts.end(), [](const auto& a) { return a->Selected(); });
    return result.Errors == 0 && allCreated ? kExitOk : kExitSomeFailed;
}

} // namespace

int RunImportCommand(const QStringList& args)
{
    // Looked for anywhere in the arguments before parsing, so help is shown even when the rest of
    // the command line is wrong.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        PrintLine(stdout, Usage());
        return kExitOk;
    }
    TImportOptions options;
    try {
        options = ParseOptions(args);
    } catch (const TUsageError& error) {
        return ReportUsageError(QStringLiteral("import"), error, Usage());
    }

    TAccountList accounts;
    // Any status other than kExitOk from loading is passed on unchanged.
    if (const int status = LoadForCommand(options.Load, QStringLiteral("import"), Usage(), accounts);
        status != kExitOk)
        return status;
    if (accounts.empty()) {
        // Said before the login, which would be for nothing.
        PrintLine(stderr, QStringLiteral("csvtovmr-cli import: nothing to import: %1 gives no account with the "
                                         "rows and columns chosen")
                              .arg(options.Load.FileName));
        return kExitFailure;
    }
    // Ticks every loaded account, as the usage text describes for the Import button.
    for (auto& account : accounts)
        account->SetSelected(true);

    const std::optional<QString> password =
        ReadPassword(QStringLiteral("Password for %1: ").arg(options.Login.UserName));
    // The access key is asked for only after a password was obtained. The message below names the
    // password when both are missing.
    const std::optional<QString> accessKey =
        password ? ReadSecret("VMR_ACCESS_KEY", QStringLiteral("Access key: ")) : std::nullopt;
    if (!password || !accessKey) {
        PrintLine(stderr, QStringLiteral("csvtovmr-cli import: no %1: set %2 or run it on a terminal")
                              .arg(password ? QStringLiteral("access key") : QStringLiteral("password"),
                                   password ? QStringLiteral("VMR_ACCESS_KEY") : QStringLiteral("VMR_PASSWORD")));
        return kExitFailure;
    }
    options.Login.Password = *password;
    options.Login.AccessKey = *accessKey;

    TTerminalImportView view(options.Login, options.Safebox, options.AssumeYes);
    TImportRun run(view);
    // Sessions was range-checked in ParseOptions, so toInt yields a value within TImportRun's
    // limits.
    run.SetSessions(options.Sessions.isEmpty() ? TImportRun::kDefaultSessions : options.Sessions.toInt());
    // A guess could send every account to a safebox the user never named.
    run.SetStrictMatching(true);
    // Only the CA file replaces the default; the rest of the default transfer options are copied
    // as they are.
    if (!options.CaFile.isEmpty()) {
        TTransferOptions transfer = DefaultTransferOptions();
        transfer.CaFile = options.CaFile;
        run.SetTransferOptions(transfer);
    }
    try {
        // ExitStatus reads the accounts' ticks, so it must run after Run has returned.
        const int status = ExitStatus(run.Run(options.Safebox, accounts, options.SafeboxId), accounts);
        // Failed rows are written whenever --failed-rows was given, after the status is known. An
        // Exception from the run or from writing these rows gives kExitFailure instead of that
        // status.
        if (!options.FailedRows.isEmpty())
            WriteFailedRows(options.Load.FileName, options.Load.Params(), view.Failed(), options.FailedRows);
        return status;
    } catch (const Exception& error) {
        PrintLine(stderr, ErrorBoxText(error.Message()));
        return kExitFailure;
    }
}
