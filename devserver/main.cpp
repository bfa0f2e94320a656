/*
 * Command-line entry point. It parses options into server settings and a vault file, then picks
 * the vault text from the state file, else --vault, else the built-in demo. It builds the server,
 * prints its base URL on stdout, and waits for SIGINT or SIGTERM. It then stops the server and
 * writes the state file. It exits with 0 after help or a normal stop, 2 for bad arguments and 1
 * for a vault that cannot be read or parsed.
 */
#include "devserver/DemoVault.h"
#include "devserver/DevServer.h"
#include "devserver/StateFile.h"
#include "devserver/Vault.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage = R"(usage: vmr-devserver [options]
Serves a Vaultmere-compatible API on 127.0.0.1 and prints its URL on one line.
  --port N       port to listen on (default 0: pick a free one)
  --vault FILE   vault to serve (default: the built-in demo vault)
  --state FILE   load the vault from FILE when it exists (instead of --vault) and
                 write every change there before answering, so a restarted
                 server keeps its records; a FILE that cannot be read or is
                 not a vault stops the server
  --cert FILE    certificate chain (PEM) for HTTPS; needs --key
  --key FILE     private key (PEM) for HTTPS
  --admin        answer GET /admin/vault with the whole vault, records included
  --login-cost MS    take MS milliseconds over each login, as a slow password hash does
  --rate-limit N     answer 429 (Retry-After: 1) to requests beyond N in a second
Stops on SIGINT or SIGTERM.
)";

struct TArgs
{
    vmrdev::TServerOptions server;
    std::string vaultFile;
};

// Binary mode passes the bytes to the JSON parser unchanged; false only when the file cannot be
// opened.
bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// A whole number from 0 to max, or nothing.
std::optional<int> wholeNumber(const char* text, int max)
{
    try {
        std::size_t used = 0;
        // stoi throws when there are no digits or the number does not fit an int, and that counts
        // as failure. used must cover the whole text, so "12x" is refused, and the range check
        // refuses negative numbers.
        const int value = std::stoi(text, &used);
        if (used == std::string(text).size() && value >= 0 && value <= max) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Returns the exit code to stop with (0 after help, 2 on error) or -1 to go on. When an option is
// repeated, the later value wins.
int parseArgs(int argc, char** argv, TArgs& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // value() moves i past the option's value so the loop does not read it as an option; it is
        // nullptr when the option comes last.
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--admin") {
            args.server.adminRoute = true;
            continue;
        }
        if (arg != "--port" && arg != "--vault" && arg != "--state" && arg != "--cert" && arg != "--key" &&
            arg != "--login-cost" && arg != "--rate-limit") {
            std::cerr << "vmr-devserver: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
        if ((v = value()) == nullptr) {
            std::cerr << "vmr-devserver: " << arg << " needs a value\n";
            return 2;
        }
        if (arg == "--port" || arg == "--login-cost" || arg == "--rate-limit") {
            // The limit is 65535 for --port and 3600000 for --login-cost and --rate-limit.
            const auto number = wholeNumber(v, arg == "--port" ? 65535 : 3600000);
            if (!number) {
                std::cerr << "vmr-devserver: bad value for " << arg << ": " << v << "\n";
                return 2;
            }
            if (arg == "--port") {
                args.server.port = *number;
            } else if (arg == "--login-cost") {
                args.server.loginCost = std::chrono::milliseconds(*number);
            } else {
                args.server.rateLimit = *number;
            }
        } else if (arg == "--vault") {
            args.vaultFile = v;
        } else if (arg == "--state") {
            args.server.stateFile = v;
        } else if (arg == "--cert") {
            args.server.certFile = v;
        } else {
            args.server.keyFile = v;
        }
    }
    // Giving only one of the two is refused; both or neither pass.
    if (args.server.certFile.empty() != args.server.keyFile.empty()) {
        std::cerr << "vmr-devserver: --cert and --key go together\n";
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    TArgs args;
    if (int code = parseArgs(argc, argv, args); code >= 0) {
        return code;
    }

    const std::string& stateFile = args.server.stateFile;
    std::string text(vmrdev::demoVaultJson());
    std::string source = "built-in demo vault";
    std::optional<std::string> state;
    // A readStateFile that throws stops the server; one that returns nothing leaves the fallbacks
    // below.
    try {
        if (!stateFile.empty()) {
            state = vmrdev::readStateFile(stateFile);
        }
    } catch (const std::exception& e) {
        std::cerr << "vmr-devserver: " << e.what() << "\n";
        return 1;
    }
    if (state) {
        text = std::move(*state);
        source = stateFile;
    } else if (!args.vaultFile.empty()) {
        if (!readFile(args.vaultFile, text)) {
            std::cerr << "vmr-devserver: cannot read " << args.vaultFile << "\n";
            return 1;
        }
        source = args.vaultFile;
    }

    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // fromJson throws for text that is not a vault, and the catch below reports it with the
        // name of its source.
        vmrdev::TDevServer server(vmrdev::TVault::fromJson(text), args.server);
        server.start();
        // std::endl flushes, so a process reading stdout gets the URL line at once.
        std::cout << server.baseUrl() << std::endl;
        std::cerr << "vmr-devserver: serving " << source << "\n";

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        // Written after the server has stopped, so the file holds the vault as the last request
        // left it.
        if (!stateFile.empty()) {
            vmrdev::writeStateFile(stateFile, server.api().vaultJson());
        }
    } catch (const std::exception& e) {
        std::cerr << "vmr-devserver: " << source << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
