#pragma once

#include "app/Main4Csv.h"

#include <QString>

#include <memory>

// Creates the program's windows once, in their order: the main window, the
// safebox chooser, the no-safebox window, the progress window and the report
// window. The four secondary windows belong to the main window and stay hidden
// until used.
std::unique_ptr<TMainWin4Csv> CreateWindows(const QString& settingsPath);
