#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Startup.h"
#include "core/ErrorText.h"
#include "core/ProcessGuard.h"

#include <QDir>

#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    KeepSecretsOutOfCoreDumps();
    try {
        TApplication app(argc, argv);
        const auto mainWindow = CreateWindows(DefaultSettingsPath());
        const QString csvFile = CsvFileArgument(TApplication::arguments(), QDir::currentPath());
        if (!csvFile.isEmpty())
            mainWindow->OpenCsvFileAtStart(csvFile);
        mainWindow->show();
        return TApplication::exec();
    } catch (const std::bad_alloc&) {
        // Out of memory outside any event handler (those show it in a box):
        // a line on standard error, since a window may not be possible now.
        std::fputs(qPrintable(ErrorBoxText(QStringLiteral("Out of memory")) + u'\n'), stderr);
        return 1;
    }
}
