#pragma once

#include <QString>
#include <QStringList>

// Opens a web address in the desktop's default browser through xdg-open, which
// gets the address as its only argument; no shell is involved. Behind a seam
// so that tests never start a browser: in test mode nothing is started,
// Available() answers as told and every address is recorded.
class BrowserOpener
{
public:
    // Whether an opener is there to start.
    static bool Available();
    // Starts the opener and does not wait for it; whether a browser comes up is not checked.
    static void Open(const QString& address);

    static void SetTestMode(bool on, bool available = true);
    static QStringList TakeOpened();
};
