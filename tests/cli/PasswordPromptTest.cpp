#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool EchoOn(int master)
{
    termios mode{};
    return tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

// Ctrl+C at the password prompt ends the program as usual, but the terminal
// gets its echo back: the user's next typing must show.
TEST(PasswordPrompt, CtrlCGivesTheEchoBack)
{
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        unsetenv("VMR_PASSWORD");
        execl(CSVTOVMR_CLI, "csvtovmr-cli", "safeboxes", "--url", "https://127.0.0.1:1/", "--user", "ann", nullptr);
        _exit(127);
    }
    ASSERT_TRUE(EchoOn(master));

    std::string seen;
    while (seen.find("Password for ann: ") == std::string::npos) {
        pollfd wait{master, POLLIN, 0};
        ASSERT_GT(poll(&wait, 1, 30000), 0) << seen;
        char buffer[256];
        const ssize_t got = read(master, buffer, sizeof buffer);
        ASSERT_GT(got, 0) << seen;
        seen.append(buffer, std::size_t(got));
    }
    // The prompt is written before echo goes off.
    for (int tries = 0; EchoOn(master); ++tries) {
        ASSERT_LT(tries, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    ASSERT_EQ(write(master, "\x03", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(EchoOn(master));
    close(master);
}

} // namespace
