#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/Startup.h"

#include <QDir>

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    const auto mainWindow = CreateWindows(DefaultSettingsPath());
    const QString csvFile = CsvFileArgument(TApplication::arguments(), QDir::currentPath());
    if (!csvFile.isEmpty())
        mainWindow->OpenCsvFileAtStart(csvFile);
    mainWindow->show();
    return TApplication::exec();
}
