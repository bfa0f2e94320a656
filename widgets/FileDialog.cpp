/*
 * Routes the open and save dialogs through one process-wide test state. In test mode, each call
 * records the folder or proposed name it was given and returns the next queued name instead of
 * showing a dialog.
 */
#include "widgets/FileDialog.h"

#include <QFileDialog>
#include <QQueue>

namespace {
struct TestState
{
    bool on = false;
    QQueue<QString> names;
    QString lastDirectory;
    QString lastProposed;
};

TestState& State()
{
    // A function-local static, so the state is made on first use and lasts across calls until the
    // process ends.
    static TestState state;
    return state;
}
} // namespace

QString FileDialog::GetOpenFileName(QWidget* parent, const QString& directory, const QString& filter)
{
    TestState& state = State();
    if (state.on) {
        state.lastDirectory = directory;
        // An empty queue gives an empty name, which callers treat as a cancelled dialog.
        return state.names.isEmpty() ? QString() : state.names.dequeue();
    }
    // The caption is left empty, so Qt's default title is used.
    return QFileDialog::getOpenFileName(parent, QString(), directory, filter);
}

QString FileDialog::GetSaveFileName(QWidget* parent, const QString& proposed, const QString& filter)
{
    TestState& state = State();
    if (state.on) {
        state.lastProposed = proposed;
        return state.names.isEmpty() ? QString() : state.names.dequeue();
    }
    return QFileDialog::getSaveFileName(parent, QString(), proposed, filter);
}

void FileDialog::SetTestMode(bool on)
{
    State().on = on;
}

void FileDialog::SetNextFileName(const QString& fileName)
{
    State().names.enqueue(fileName);
}

QString FileDialog::LastDirectory()
{
    return State().lastDirectory;
}

QString FileDialog::LastProposedName()
{
    return State().lastProposed;
}
