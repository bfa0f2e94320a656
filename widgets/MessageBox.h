#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QWidget;

// Every question and notice of the program goes through here, so that tests can
// answer them. In test mode no box is shown: each call takes the next queued
// answer (or its default button) and is recorded.
class MessageBox
{
public:
    enum class Kind
    {
        Error,
        Confirmation,
        Information,
    };

    struct Shown
    {
        Kind kind;
        QString caption;
        QString text;
    };

    static QMessageBox::StandardButton Show(QWidget* parent, Kind kind, const QString& caption, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton);

    static void Error(QWidget* parent, const QString& caption, const QString& text);
    // OK and Cancel; true for OK.
    static bool ConfirmOkCancel(QWidget* parent, const QString& caption, const QString& text);

    static void SetTestMode(bool on);
    static void SetNextAnswer(QMessageBox::StandardButton answer);
    static QList<Shown> TakeShown();
};
