/*
 * Implements the load command: it reads its arguments with the shared CSV option parser, loads
 * FILE through LoadForCommand and writes every account to standard output as one JSON line.
 * WriteAccounts walks the list two batches at a time. A helper thread formats the second batch
 * into its own TBatchText while the calling thread formats the first, and both are written in list
 * order once the helper has joined. Each TBatchText keeps its buffer from round to round and grows
 * it only when a batch needs more room.
 */
#include "cli/LoadCommand.h"

#include "cli/AccountJson.h"
#include "cli/CliOutput.h"
#include "cli/LoadOptions.h"
#include "cli/LoadPlan.h"
#include "core/ErrorText.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <system_error>
#include <thread>

namespace {

// Accounts are written in batches of this many; a big list is formatted by two
// threads at once, one batch each, and the batches go out in list order.
constexpr std::size_t kBatchAccounts = 16384;

using TAccounts = std::span<const std::unique_ptr<TKeePass2VmrEntry>>;

// One batch's JSON lines, in a buffer that is kept for the next batch.
struct TBatchText
{
    std::unique_ptr<char[]> Data;
    std::size_t Capacity = 0;
    std::size_t Size = 0;

    // Sums AccountJsonBound over the batch first, so one allocation holds all of its lines.
    // WriteAccountJson returns the end of what it wrote, so Size is that end minus the start. A
    // later, smaller batch reuses the larger buffer.
    void Format(TAccounts accounts, bool showPasswords)
    {
        std::size_t bound = 0;
        for (const auto& account : accounts)
            bound += AccountJsonBound(*account);
        if (bound > Capacity) {
            // The bytes are left uninitialised; only the first Size bytes are written out, and
            // Format has filled all of them.
            Data = std::make_unique_for_overwrite<char[]>(bound);
            Capacity = bound;
        }
        char* end = Data.get();
        for (const auto& account : accounts)
            end = WriteAccountJson(end, *account, showPasswords);
        Size = std::size_t(end - Data.get());
    }

    // True only when fwrite took all Size bytes; an empty batch writes nothing and succeeds.
    bool WriteTo(std::FILE* stream) const { return std::fwrite(Data.get(), 1, Size, stream) == Size; }
};

bool WriteAccounts(std::FILE* stream, TAccounts accounts, bool showPasswords)
{
    // Clamping first to the list size turns a start past the end into an empty span rather than an
    // out-of-range subspan. With 20000 accounts, first 16384 gives 3616 accounts and first 32768
    // gives none.
    const auto batch = [&](std::size_t first) {
        first = std::min(first, accounts.size());
        return accounts.subspan(first, std::min(kBatchAccounts, accounts.size() - first));
    };
    TBatchText own;
    TBatchText helped;
    // With 40000 accounts, round one formats 0..16383 here and 16384..32767 in the helper. Round
    // two formats 32768..39999 here; its second batch is empty, so no thread starts.
    for (std::size_t first = 0; first < accounts.size(); first += 2 * kBatchAccounts) {
        const TAccounts second = batch(first + kBatchAccounts);
        // Carries an exception out of the helper thread so it is rethrown on this thread after the
        // join.
        std::exception_ptr helperError;
        std::jthread helper;
        if (!second.empty()) {
            try {
                // The lambda captures second, helped and helperError by reference; the helper is
                // joined below before the round's locals go out of scope.
                helper = std::jthread([&] {
                    try {
                        helped.Format(second, showPasswords);
                    } catch (...) {
                        helperError = std::current_exception();
                    }
                });
            } catch (const std::system_error&) {
                // No thread to spare: this thread formats both batches.
                helped.Format(second, showPasswords);
            }
        }
        // Runs at the same time as the helper, into the separate buffer own.
        own.Format(batch(first), showPasswords);
        if (helper.joinable())
            helper.join();
        if (helperError)
            std::rethrow_exception(helperError);
        // own goes first to keep list order. helped is written only for a non-empty second batch;
        // otherwise its previous round's text would be written again.
        if (!own.WriteTo(stream) || (!second.empty() && !helped.WriteTo(stream)))
            return false;
    }
    // The flush makes a write error still held in stdio's buffer count as a failure.
    return std::fflush(stream) == 0;
}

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

// Arguments are handled in order, so --help returns as soon as it is reached, but a bad argument
// before it throws first. parser.Take moves i past an option's value.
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
            // A lone "-" is not treated as an option, so it falls through to be taken as FILE.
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

    // JSON output starts only after the whole file has loaded, so a load error prints no accounts.
    if (!WriteAccounts(stdout, accounts, options.ShowPasswords)) {
        PrintLine(stderr, ErrorBoxText(QStringLiteral("Cannot write the accounts")));
        return kExitFailure;
    }
    // The process ends right after this: freeing a million accounts one by one
    // would only delay that, the system takes the memory back at once.
    static auto* const kept = new TAccountList;
    *kept = std::move(accounts);
    return kExitOk;
}
