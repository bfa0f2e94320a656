#pragma once

#include <QStringList>

// csvtovmr-cli load FILE [options]: loads FILE into accounts and prints them as
// JSON lines. args are the arguments after "load".
int RunLoadCommand(const QStringList& args);
