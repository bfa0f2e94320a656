/*
 * Builds the main window, then four secondary windows with the main window as their Qt parent, so
 * they are deleted with it, and hands them over through AttachWindows.
 */
#include "app/Startup.h"

#include "dialogs/NoBoxWindow.h"
#include "dialogs/Reports.h"
#include "dialogs/SafeBoxesWin.h"
#include "dialogs/StatusWin.h"

std::unique_ptr<TMainWin4Csv> CreateWindows(const QString& settingsPath)
{
    auto main = std::make_unique<TMainWin4Csv>(settingsPath);
    auto* safeBoxList = new TSafeBoxList(main.get());
    auto* noBoxWin = new TNoBoxWin(main.get());
    auto* status = new TExportingStatus(main.get());
    auto* report = new TReportWin(main.get());
    main->AttachWindows(safeBoxList, noBoxWin, status, report);
    return main;
}
