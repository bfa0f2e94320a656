#include "cli/PasswordPrompt.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Echo off on the terminal for as long as this lives.
class TEchoOff
{
public:
    explicit TEchoOff(int fd) : FFd(fd)
    {
        if (tcgetattr(fd, &FSaved) == 0) {
            termios quiet = FSaved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            FActive = tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~TEchoOff()
    {
        if (FActive)
            tcsetattr(FFd, TCSAFLUSH, &FSaved);
    }
    TEchoOff(const TEchoOff&) = delete;
    TEchoOff& operator=(const TEchoOff&) = delete;

private:
    int FFd;
    termios FSaved{};
    bool FActive = false;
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
