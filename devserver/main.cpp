#include "devserver/DemoVault.h"
#include "devserver/DevServer.h"
#include "devserver/Vault.h"

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kUsage = R"(usage: vmr-devserver [options]
Serves a Vaultmere-compatible API on 127.0.0.1 and prints its URL on one line.
  --port N       port to listen on (default 0: pick a free one)
  --vault FILE   vault to serve (default: the built-in demo vault)
  --state FILE   load the vault from FILE when it exists (instead of --vault) and
                 save it there on exit, so a restarted server keeps its records
  --cert FILE    certificate chain (PEM) for HTTPS; needs --key
  --key FILE     private key (PEM) for HTTPS
  --admin        answer GET /admin/vault with the whole vault, records included
Stops on SIGINT or SIGTERM.
)";

struct TArgs
{
    vmrdev::TServerOptions server;
    std::string vaultFile;
    std::string stateFile;
};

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

// Writes beside the target and renames, so a crash never leaves half a state
// file; the vault holds passwords, so only the owner may read it.
bool saveState(const std::string& path, const std::string& json)
{
    const std::string temp = path + ".tmp";
    const mode_t oldMask = ::umask(077);
    bool ok = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json;
        ok = static_cast<bool>(out.flush());
    }
    ::umask(oldMask);
    return ok && std::rename(temp.c_str(), path.c_str()) == 0;
}

int parseArgs(int argc, char** argv, TArgs& args)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        if (arg != "--port" && arg != "--vault" && arg != "--state" && arg != "--cert" && arg != "--key") {
            std::cerr << "vmr-devserver: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
        if ((v = value()) == nullptr) {
            std::cerr << "vmr-devserver: " << arg << " needs a value\n";
            return 2;
        }
        if (arg == "--port") {
            try {
                std::size_t used = 0;
                args.server.port = std::stoi(v, &used);
                if (used != std::string(v).size() || args.server.port < 0 || args.server.port > 65535) {
                    throw std::out_of_range(v);
                }
            } catch (const std::exception&) {
                std::cerr << "vmr-devserver: bad port " << v << "\n";
                return 2;
            }
        } else if (arg == "--vault") {
            args.vaultFile = v;
        } else if (arg == "--state") {
            args.stateFile = v;
        } else if (arg == "--cert") {
            args.server.certFile = v;
        } else {
            args.server.keyFile = v;
        }
    }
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

    std::string text(vmrdev::demoVaultJson());
    std::string source = "built-in demo vault";
    if (!args.stateFile.empty() && readFile(args.stateFile, text)) {
        source = args.stateFile;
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
        vmrdev::TDevServer server(vmrdev::TVault::fromJson(text), args.server);
        server.start();
        std::cout << server.baseUrl() << std::endl;
        std::cerr << "vmr-devserver: serving " << source << "\n";

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
        if (!args.stateFile.empty() && !saveState(args.stateFile, server.api().vaultJson())) {
            std::cerr << "vmr-devserver: cannot save state to " << args.stateFile << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "vmr-devserver: " << source << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
