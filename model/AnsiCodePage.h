#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The 8-bit code page that stands for "the system's ANSI code page" on Linux:
// the Windows ANSI code page that Windows would choose for the user's language.
// Looking at the locale name alone keeps this independent of which locales are
// installed on the machine.

// The code page name (e.g. "windows-1250") for a POSIX locale name such as
// "cs_CZ.UTF-8", "sr_RS@latin" or "C".
QByteArray AnsiCodePageForLocale(QStringView localeName);

// The code page for this process: from LC_ALL, else LC_CTYPE, else LANG (the
// first that is set and not empty).
QByteArray SystemAnsiCodePage();

// Zero-terminated text in the system's ANSI code page as a string; a null
// pointer gives the empty string.
QString FromAnsi(const char* text);
