#include "cli/PasswordPrompt.h"

#include <QByteArray>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What a signal that ends the program during the prompt must put back. Set
// before echo goes off, read only by the handler.
int gEchoFd = -1;
termios gSavedTerminal{};

constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ctrl+C (or another ending signal) while echo is off: the terminal gets its
// echo back, then the signal does what it would have done.
extern "C" void RestoreEchoAndEnd(int signal)
{
    if (gEchoFd >= 0) {
        tcsetattr(gEchoFd, TCSANOW, &gSavedTerminal);
        if (write(gEchoFd, "\n", 1) < 0) {
            // Only tidies the terminal.
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo off on the terminal for as long as this lives, also for a program
// ended by a signal meanwhile.
class TEchoOff
{
public:
    explicit TEchoOff(int fd) : FFd(fd)
    {
        if (tcgetattr(fd, &FSaved) != 0)
            return;
        gSavedTerminal = FSaved;
        gEchoFd = fd;
        struct sigaction action = {};
        action.sa_handler = RestoreEchoAndEnd;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
            sigaction(kEndingSignals[i], &action, &FPrevious[i]);
        termios quiet = FSaved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        FActive = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        FHandlers = true;
    }
    ~TEchoOff()
    {
        if (FActive)
            tcsetattr(FFd, TCSAFLUSH, &FSaved);
        if (FHandlers) {
            for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
                sigaction(kEndingSignals[i], &FPrevious[i], nullptr);
            gEchoFd = -1;
        }
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FFd;
    termios FSaved{};
    bool FActive = false;
    bool FHandlers = false;
    std::array<struct sigaction, kEndingSignals.size()> FPrevious{};
};

} // namespace

std::optional<QString> ReadPassword(const QString& prompt)
{
    return ReadSecret("VMR_PASSWORD", prompt);
}

std::optional<QString> ReadSecret(const char* variable, const QString& prompt)
{
    if (const char* fromEnvironment = std::getenv(variable))
        return QString::fromUtf8(fromEnvironment);

    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    const QByteArray question = prompt.toUtf8();
    if (write(tty, question.constData(), size_t(question.size())) < 0) {
        close(tty);
        return std::nullopt;
    }
    QByteArray line;
    {
        TEchoOff quiet(tty);
        char c = 0;
        while (read(tty, &c, 1) == 1 && c != '\n')
            line += c;
    }
    if (write(tty, "\n", 1) < 0) {
        // The line end only tidies the terminal; the password was read.
    }
    close(tty);
    if (line.endsWith('\r'))
        line.chop(1);
    const QString password = QString::fromUtf8(line);
    line.fill('\0');
    return password;
}
