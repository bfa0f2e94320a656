// Accounts per second uploaded to a Vaultmere server, the way the import run
// does it: one fresh session with its own login per account. Beside it, a
// minimal libcurl loop that makes the same two requests under the same
// connection rules (a new handle per account, the login's connection reused for
// the record, TLS sessions resumed from a shared cache), and the same loop with
// a fresh connection for the creating request (the other way to keep libcurl
// from repeating it), for comparison. Then the same requests on one and on four
// threads that keep their handles: how much more this machine gives four
// threads of bare libcurl against the server beside them. The variants take
// turns in rounds.
//
//   bench_server_upload URL CAFILE USER ACCESSKEY BOXID COUNT   (password in VMR_PASSWORD)

#include "model/KeeTypes.h"
#include "server/FormEncoding.h"
#include "server/Vaultmere.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct TSetup
{
    QString Url;
    QString CaFile;
    QString User;
    QString Password;
    QString AccessKey;
    int BoxId = 0;
    int Count = 0;
};

std::unique_ptr<TKeePass2VmrEntry> Account(const char* run, int i)
{
    auto account = std::make_unique<TKeePass2VmrEntry>(QStringLiteral("%1 account %2").arg(QLatin1String(run)).arg(i));
    account->SetURL(QStringLiteral("https://site%1.example/login").arg(i));
    account->SetUserName(QStringLiteral("user%1").arg(i));
    account->SetPassword(QStringLiteral("pass-%1").arg(i));
    account->SetNotes(QStringLiteral("note"));
    return account;
}

int RunSessions(const TSetup& setup, const char* run)
{
    int ok = 0;
    for (int i = 0; i < setup.Count; ++i) {
        TVmr session(setup.Url, QString(), setup.User, setup.Password);
        if (!session.Connect())
            continue;
        session.SetAccessKey(setup.AccessKey);
        ok += session.ExportAccount(setup.BoxId, *Account(run, i), false) ? 1 : 0;
    }
    return ok;
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct TBody
{
    const QByteArray* Bytes;
    qsizetype Pos;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* user)
{
    auto* body = static_cast<TBody*>(user);
    const qsizetype chunk = qMin(body->Bytes->size() - body->Pos, qsizetype(size * count));
    std::memcpy(buffer, body->Bytes->constData() + body->Pos, size_t(chunk));
    body->Pos += chunk;
    return size_t(chunk);
}

long Post(CURL* easy, const std::string& url, curl_slist* headers, const QByteArray& payload, bool fresh)
{
    TBody body{&payload, 0};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(easy, CURLOPT_READDATA, &body);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(payload.size()));
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, fresh ? 1L : 0L);
    if (curl_easy_perform(easy) != CURLE_OK)
        return 0;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// What every account's two requests share: the server's address, the login's
// body and the header lines of each, made once per run.
struct TRawRequests
{
    std::string Base;
    QByteArray Login;
    curl_slist* LoginHeaders = nullptr;
    curl_slist* ApiHeaders = nullptr;

    explicit TRawRequests(const TSetup& setup)
        : Base(TVmr::NormalizeURL(setup.Url, true).toStdString()),
          Login(FormBody({{"login", setup.User}, {"password", setup.Password}}))
    {
        const std::string code = "VMR-Access-Code: " + setup.AccessKey.toStdString();
        for (const char* h : {"Accept: */*", "Content-Type: application/x-www-form-urlencoded", "Expect:"})
            LoginHeaders = curl_slist_append(LoginHeaders, h);
        for (const char* h : {"Accept: */*", code.c_str(), "Expect:", "Content-Type:"})
            ApiHeaders = curl_slist_append(ApiHeaders, h);
    }
    ~TRawRequests()
    {
        curl_slist_free_all(LoginHeaders);
        curl_slist_free_all(ApiHeaders);
    }
    TRawRequests(const TRawRequests&) = delete;
    TRawRequests& operator=(const TRawRequests&) = delete;
};

CURL* NewHandle(const std::string& ca, CURLSH* share)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    if (!ca.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    return easy;
}

// One account's login and record on the handle; true when the record was created.
bool UploadRaw(CURL* easy, const TSetup& setup, const TRawRequests& requests, const char* run, int i,
               bool freshForCreate)
{
    const long loginStatus = Post(easy, requests.Base + "api/login", requests.LoginHeaders, requests.Login, false);
    if (loginStatus != 303 && loginStatus != 200)
        return false;
    const long status = Post(easy, requests.Base + "safe/boxes/" + std::to_string(setup.BoxId) + "/records/account",
                             requests.ApiHeaders, TVmr::AccountToJSON(*Account(run, i)), freshForCreate);
    return status >= 200 && status <= 299;
}

// The same requests as a session makes, with nothing around them.
int RunRaw(const TSetup& setup, const char* run, bool freshForCreate, CURLSH* share)
{
    const TRawRequests requests(setup);
    const std::string ca = setup.CaFile.toStdString();
    int ok = 0;
    for (int i = 0; i < setup.Count; ++i) {
        CURL* easy = NewHandle(ca, share);
        ok += UploadRaw(easy, setup, requests, run, i, freshForCreate) ? 1 : 0;
        curl_easy_cleanup(easy);
    }
    return ok;
}

// The same requests on threads that each keep one handle, and so its
// connection, from account to account with the cookies cleared in between, as
// the import run's sessions do: what several threads gain on this machine with
// nothing of the program around them.
int RunRawThreads(const TSetup& setup, const char* run, int threads)
{
    const TRawRequests requests(setup);
    const std::string ca = setup.CaFile.toStdString();
    std::atomic<int> next{0};
    std::atomic<int> ok{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // No shared TLS session cache: the share handle has no locks, and a
            // kept connection needs no resumption anyway.
            CURL* easy = NewHandle(ca, nullptr);
            for (int i = next++; i < setup.Count; i = next++) {
                curl_easy_setopt(easy, CURLOPT_COOKIELIST, "ALL");
                ok += UploadRaw(easy, setup, requests, run, i, false) ? 1 : 0;
            }
            curl_easy_cleanup(easy);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    return ok;
}

// Runs the variants in turns, so that a change in the machine's load
// touches each of them alike, and adds up each variant's time.
struct TVariant
{
    const char* Name;
    std::function<int(int round)> Run;
    int Ok = 0;
    double Seconds = 0;

    double Rate() const { return Ok / Seconds; }
};

void RunInTurns(std::vector<TVariant>& variants, int rounds)
{
    for (int round = 0; round < rounds; ++round) {
        for (TVariant& variant : variants) {
            const auto start = std::chrono::steady_clock::now();
            variant.Ok += variant.Run(round);
            variant.Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* password = std::getenv("VMR_PASSWORD");
    if (argc != 7 || !password) {
        std::fprintf(stderr, "usage: VMR_PASSWORD=... bench_server_upload URL CAFILE USER ACCESSKEY BOXID COUNT\n");
        return 2;
    }
    TSetup setup{QString::fromLocal8Bit(argv[1]),
                 QString::fromLocal8Bit(argv[2]),
                 QString::fromLocal8Bit(argv[3]),
                 QString::fromUtf8(password),
                 QString::fromLocal8Bit(argv[4]),
                 std::atoi(argv[5]),
                 std::atoi(argv[6])};
    DefaultTransferOptions().CaFile = setup.CaFile;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    // A shared TLS session cache for the raw loops, as TVmr has one.
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);

    // One round each to warm up the server and the TLS library.
    TSetup warm = setup;
    warm.Count = 20;
    RunSessions(warm, "warm-session");
    RunRaw(warm, "warm-raw", false, share);

    constexpr int kRounds = 4;
    TSetup round = setup;
    round.Count = setup.Count / kRounds;
    const auto tag = [](const char* run, int r) { return std::string(run) + " round " + std::to_string(r); };
    std::vector<TVariant> variants{
        {"TVmr, one session and login per account",
         [&](int r) { return RunSessions(round, tag("session", r).c_str()); }},
        {"raw libcurl, same requests and rules",
         [&](int r) { return RunRaw(round, tag("raw", r).c_str(), false, share); }},
        {"raw libcurl, fresh connection for the record",
         [&](int r) { return RunRaw(round, tag("fresh", r).c_str(), true, share); }},
        {"raw libcurl, kept handle, 1 thread",
         [&](int r) { return RunRawThreads(round, tag("raw1", r).c_str(), 1); }},
        {"raw libcurl, kept handles, 4 threads",
         [&](int r) { return RunRawThreads(round, tag("raw4", r).c_str(), 4); }},
    };
    RunInTurns(variants, kRounds);

    const int total = round.Count * kRounds;
    for (const TVariant& variant : variants)
        std::printf("%-46s %6d of %6d accounts in %7.3f s: %8.1f accounts/s\n", variant.Name, variant.Ok, total,
                    variant.Seconds, variant.Rate());
    const double session = variants[0].Rate();
    const double raw = variants[1].Rate();
    const double fresh = variants[2].Rate();
    std::printf("TVmr / raw: %.2f   (targets: >= 500 accounts/s and >= 0.80)\n", session / raw);
    std::printf("a fresh connection for each record instead would cost %.0f%% of the raw rate\n",
                100.0 * (1.0 - fresh / raw));
    // Client and server share this machine's cores: what four threads of bare
    // libcurl gain over one bounds what four sessions can gain over one.
    const double oneThread = variants[3].Rate();
    const double fourThreads = variants[4].Rate();
    std::printf("raw libcurl with kept handles, 4 threads / 1 thread: %.2f\n", fourThreads / oneThread);
    curl_share_cleanup(share);
    curl_global_cleanup();
    return 0;
}
