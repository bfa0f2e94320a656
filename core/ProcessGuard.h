#pragma once

// The programs hold the password and the access key in memory. A core dump
// would write them to disk, and a dumpable process lets other processes of the
// same user read its memory; this turns both off for the whole process. Call
// it first thing in main. False when the system refused either part.
bool KeepSecretsOutOfCoreDumps();
