/*
 * Runs every message box through Show. In test mode, Show records the kind, caption and text and
 * returns a queued answer instead of opening a box. Error and ConfirmOkCancel are wrappers over
 * Show with fixed buttons. All calls share one static state until SetTestMode turns it off.
 */
#include "widgets/MessageBox.h"

#include <QQueue>

#include <utility>

namespace {
struct TestState
{
    bool on = false;
    QQueue<QMessageBox::StandardButton> answers;
    QList<MessageBox::Shown> shown;
};

TestState& State()
{
    static TestState state;
    return state;
}

// Maps each Kind to a Qt icon. The final NoIcon return covers values outside the enum, which the
// switch has no default for.
QMessageBox::Icon IconOf(MessageBox::Kind kind)
{
    switch (kind) {
    case MessageBox::Kind::Error:
        return QMessageBox::Critical;
    case MessageBox::Kind::Confirmation:
        return QMessageBox::Question;
    case MessageBox::Kind::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}
} // namespace

QMessageBox::StandardButton MessageBox::Show(QWidget* parent, Kind kind, const QString& caption, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton)
{
    TestState& state = State();
    if (state.on) {
        state.shown.append({kind, caption, text});
        // With nothing queued, the default button comes back, so an unanswered confirmation counts
        // as OK.
        return state.answers.isEmpty() ? defaultButton : state.answers.dequeue();
    }
    QMessageBox box(IconOf(kind), caption, text, buttons, parent);
    // Messages carry text from the server and from files: never markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // exec returns the pressed standard button as an int.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBox::Error(QWidget* parent, const QString& caption, const QString& text)
{
    Show(parent, Kind::Error, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBox::ConfirmOkCancel(QWidget* parent, const QString& caption, const QString& text)
{
    // Any other answer gives false, including Cancel or a queued button that is not offered.
    return Show(parent, Kind::Confirmation, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}

void MessageBox::SetTestMode(bool on)
{
    State().on = on;
}

void MessageBox::SetNextAnswer(QMessageBox::StandardButton answer)
{
    State().answers.enqueue(answer);
}

QList<MessageBox::Shown> MessageBox::TakeShown()
{
    // Hands back the recorded boxes and empties the list, so the next call sees only later ones.
    return std::exchange(State().shown, {});
}
