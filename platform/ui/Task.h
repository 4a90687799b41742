// Waiting inside view tasks. ui::sleepFor waits on the UI clock, so a test
// that advances the fake clock wakes it without real time passing.
#pragma once

#include "platform/core/Async.h"

#include <QCoroTask>

namespace ui {

// Returns false when the token was cancelled before the time was up.
QCoro::Task<bool> sleepFor(double seconds, platform::CancellationToken token = {});

}  // namespace ui
