// What the person hears about their stored files: a store set aside (it could
// not be read, or was too large to read) and a write refused at a symbolic
// link. Each becomes a warning in the global error banner, whose detail sheet
// shows where the file is now.
#pragma once

#include "Shell/AppError.h"

#include "platform/core/DocumentStore.h"

namespace vantry::StoreNotices {

// The banner's record for a notice.
AppError record(const platform::DocumentStore::Notice &notice);
// Hands every notice of the document stores to the global error store, on the
// main thread (notices found earlier in the start come at once).
void install();

}  // namespace vantry::StoreNotices
