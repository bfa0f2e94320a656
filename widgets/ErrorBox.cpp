/*
 * Shows the exception currently being handled in an error box: ShowCurrentException rethrows it to
 * pick a message by its type, and ShowErrorBox puts that message over the active window.
 */
#include "widgets/ErrorBox.h"

#include "core/ErrorText.h"
#include "model/Errors.h"
#include "widgets/MessageBox.h"

#include <QApplication>

#include <new>

void ShowCurrentException()
{
    try {
        // Rethrows the active exception. std::bad_alloc is caught before std::exception because it
        // derives from it and would otherwise show its own what() text.
        throw;
    } catch (const Exception& e) {
        ShowErrorBox(e.Message());
    } catch (const std::bad_alloc&) {
        ShowErrorBox(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Unknown error"));
    }
}

void ShowErrorBox(const QString& message)
{
    MessageBox::Error(QApplication::activeWindow(), kApplicationTitle, ErrorBoxText(message));
}
