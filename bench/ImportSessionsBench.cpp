// Accounts per second through the import run at several numbers of sessions,
// against a running vmr-devserver, beside the plain loop that sends one account
// at a time on a fresh session each (the way imports went before sessions ran
// side by side). The variants take turns in rounds.
//
//   bench_import_sessions URL CAFILE USER ACCESSKEY SAFEBOX COUNT [PLAIN|N]...   (password in VMR_PASSWORD)

#include "core/ImportRun.h"
#include "model/KeeTypes.h"
#include "server/SafeboxListing.h"
#include "server/Vaultmere.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A view with nobody in front of it: yes to every question, nothing shown.
class TQuietView : public IImportView
{
public:
    explicit TQuietView(TImportLogin login) : FLogin(std::move(login)) {}
    TImportLogin Login() const override { return FLogin; }
    void SetBusy(bool) override {}
    void ShowError(const QString& message) override { std::fprintf(stderr, "%s\n", qPrintable(message)); }
    void ShowSslLibraryNotice() override { std::fprintf(stderr, "no TLS\n"); }
    bool ConfirmImport(const QString&) override { return true; }
    void ShowProgress(bool) override {}
    void UpdateProgress(const QString&, int, int) override {}
    bool Aborted() const override { return false; }
    void SetAborted(bool) override {}
    bool ConfirmAbort(const QString&) override { return true; }
    void AccountUnticked(int) override {}
    void ProcessOneEvent() override {}
    // With no event loop here, waiting is a plain timed wait on the wakeup of at most 100 ms per
    // call.
    void Wait(TWakeup& wakeup) override { wakeup.WaitFor(std::chrono::milliseconds(100)); }
    void AccountFailed(const TFailedAccount&) override {}
    void ReportError(const QString& name, const QString& text) override
    {
        // Only the first three errors are printed, so a failing server does not flood standard
        // error; the count keeps growing past them.
        if (++FErrors <= 3)
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(text));
    }
    void FinishReport(int, int, bool) override {}
    void ReportStop(const QString& reason) override { std::fprintf(stderr, "stopped: %s\n", qPrintable(reason)); }
    void ShowSlowDown(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void Repaint() override {}

private:
    TImportLogin FLogin;
    int FErrors = 0;
};

// Each account is named after the label passed in, which carries the variant, the round and a
// random number, so no two batches send the same names. URL, user and password differ by index.
TAccountList Accounts(const std::string& run, int count)
{
    TAccountList accounts;
    for (int i = 0; i < count; ++i) {
        auto account = std::make_unique<TKeePass2VmrEntry>(
            QStringLiteral("%1 account %2").arg(QString::fromStdString(run)).arg(i));
        account->SetURL(QStringLiteral("https://site%1.example/login").arg(i));
        account->SetUserName(QStringLiteral("user%1").arg(i));
        account->SetPassword(QStringLiteral("pass-%1").arg(i));
        account->SetNotes(QStringLiteral("note"));
        accounts.push_back(std::move(account));
    }
    return accounts;
}

// The loop before sessions ran side by side: per account a fresh session, its login and its record.
int RunPlain(const TImportLogin& login, int boxId, TAccountList& accounts)
{
    int ok = 0;
    for (auto& account : accounts) {
        // Session, login and record all sit inside the loop, so every account pays for its own
        // connect. The count covers only accounts whose connect and export both succeed.
        TVmr session(login.Url, login.Domain, login.UserName, login.Password);
        session.SetAccessKey(login.AccessKey);
        if (session.Connect() && session.ExportAccount(boxId, *account, false)) {
            account->SetSelected(false);
            ++ok;
        }
    }
    return ok;
}

struct TVariant
{
    std::string Name;
    int Sessions = 0; // 0: the plain loop
    int Ok = 0;
    double Seconds = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const char* password = std::getenv("VMR_PASSWORD");
    if (argc < 8 || !password) {
        std::fprintf(stderr, "usage: VMR_PASSWORD=... bench_import_sessions URL CAFILE USER ACCESSKEY SAFEBOX COUNT "
                             "[PLAIN|N]... [--rounds R]\n");
        return 2;
    }
    // Domain stays empty, and the password comes from the environment rather than the command
    // line.
    const TImportLogin login{QString::fromLocal8Bit(argv[1]), QString(), QString::fromLocal8Bit(argv[3]),
                             QString::fromUtf8(password), QString::fromLocal8Bit(argv[4])};
    // This is set before any session is created, so every connection made here uses the given CA
    // file.
    DefaultTransferOptions().CaFile = QString::fromLocal8Bit(argv[2]);
    const QString safebox = QString::fromLocal8Bit(argv[5]);
    const int count = std::atoi(argv[6]);
    int rounds = 1;
    std::vector<TVariant> variants;
    for (int i = 7; i < argc; ++i) {
        const std::string arg = argv[i];
        // --rounds takes the next argument and PLAIN adds the plain loop. Any other argument is
        // read as a session count with atoi, so a non-number gives 0 and runs the plain loop under
        // an import-run label.
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (arg == "PLAIN")
            variants.push_back({"plain loop, one account at a time", 0});
        else
            variants.push_back({"import run, " + arg + " session(s)", std::atoi(arg.c_str())});
    }

    int boxId = -1;
    {
        // The safebox is looked up once, in a block, so its session ends before any timing starts;
        // found indexes the listing to give the id.
        TVmr session(login.Url, login.Domain, login.UserName, login.Password);
        session.SetAccessKey(login.AccessKey);
        TSafeboxList list;
        int found = -1;
        if (!session.Connect() || !FindSafebox(session, safebox, list, found)) {
            std::fprintf(stderr, "cannot log in or find the safebox: %s\n", qPrintable(session.ErrorMsg()));
            return 1;
        }
        boxId = list[std::size_t(found)].Id;
    }

    // This is integer division: with COUNT 1000 and 3 rounds, each batch has 333 accounts and 999
    // is printed as the total.
    const int perRound = count / rounds;
    for (int round = 0; round < rounds; ++round) {
        // Every variant runs once per round before the next round begins, so slow phases of the
        // server fall on all variants alike.
        for (TVariant& variant : variants) {
            TAccountList accounts =
                Accounts(variant.Name + " r" + std::to_string(round) + " " + std::to_string(std::rand()), perRound);
            const auto start = std::chrono::steady_clock::now();
            if (variant.Sessions == 0) {
                variant.Ok += RunPlain(login, boxId, accounts);
            } else {
                // Each import-run batch gets a fresh view and run, so nothing carries over between
                // batches.
                TQuietView view(login);
                TImportRun run(view);
                run.SetSessions(variant.Sessions);
                variant.Ok += run.Run(safebox, accounts).Ok;
            }
            // Seconds and Ok add up over all rounds, and the printed rate is their quotient.
            variant.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    for (const TVariant& variant : variants)
        std::printf("%-40s %6d of %6d accounts in %8.3f s: %8.1f accounts/s\n", variant.Name.c_str(), variant.Ok,
                    perRound * rounds, variant.Seconds, variant.Ok / variant.Seconds);
    return 0;
}
