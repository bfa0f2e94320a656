#pragma once

#include "core/Wakeup.h"

#include <chrono>

// Runs the event loop, so that windows stay painted and their buttons work,
// until the wakeup is notified or the limit passes.
void WaitWithEvents(TWakeup& wakeup, std::chrono::milliseconds limit);
