// What the person hears when no program opened an address (no web browser for
// "Visit Website"): a warning in the global error banner, once a run, so a
// second click on a dead link does not stack the same sentence.
#pragma once

#include "Shell/AppError.h"

#include <QString>
#include <QUrl>

namespace vantry::OpenUrlNotice {

// The banner's record for an address no program opened.
AppError record(const QUrl &url, const QString &sentence);
// Hands the first such failure of the run to the global error store.
void install();
// Lets the next failure show again (tests).
void resetForTesting();

}  // namespace vantry::OpenUrlNotice
