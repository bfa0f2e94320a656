/*
 * Catches any exception that escapes an event handler and shows its message in an error box, so
 * the event loop keeps running.
 */
#include "app/Application.h"

#include "app/ErrorText.h"
#include "app/MessageBox.h"
#include "model/Errors.h"

#include <new>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

void ShowCurrentException()
{
    try {
        // Rethrows the exception in flight, so this may only be called from inside a catch
        // handler. bad_alloc is caught before std::exception because it derives from it.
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
