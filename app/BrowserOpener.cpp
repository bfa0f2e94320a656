/*
 * Starts xdg-open with a web address, or in test mode records the address instead; test mode and
 * its record live in one process-wide state made on first use.
 */
#include "app/BrowserOpener.h"

#include <QProcess>
#include <QStandardPaths>

#include <utility>

namespace {
struct TestState
{
    bool on = false;
    bool available = true;
    QStringList opened;
};

TestState& State()
{
    static TestState state;
    return state;
}

QString OpenerProgram()
{
    // Looked up on the PATH at each call, so Available and Open both see an opener installed while
    // the program runs.
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
}
} // namespace

bool BrowserOpener::Available()
{
    if (State().on)
        return State().available;
    return !OpenerProgram().isEmpty();
}

void BrowserOpener::Open(const QString& address)
{
    if (State().on) {
        State().opened.append(address);
        return;
    }
    const QString program = OpenerProgram();
    if (!program.isEmpty())
        QProcess::startDetached(program, {address});
}

void BrowserOpener::SetTestMode(bool on, bool available)
{
    State().on = on;
    State().available = available;
    State().opened.clear();
}

QStringList BrowserOpener::TakeOpened()
{
    return std::exchange(State().opened, {});
}
