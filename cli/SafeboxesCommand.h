#pragma once

#include <QStringList>

// csvtovmr-cli safeboxes --url URL [--domain D] --user U: logs in as the
// safebox button does and prints "<id>\t<label>" for every safebox, in list
// order. args are the arguments after "safeboxes".
int RunSafeboxesCommand(const QStringList& args);
