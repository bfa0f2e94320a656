#pragma once

#include <QStringList>

// csvtovmr-cli import FILE [load options] --url URL [--domain D] --user U
// --safebox NAME [--yes] [--cacert FILE]: loads FILE, ticks every account and
// runs the import as the Import button does, printing the report's text.
// args are the arguments after "import".
int RunImportCommand(const QStringList& args);

// Exit status when the run finished but some ticked account was not created.
constexpr int kExitSomeFailed = 3;
