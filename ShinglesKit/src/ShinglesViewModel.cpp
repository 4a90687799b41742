#include "ShinglesViewModel.h"

#include "platform/core/Log.h"

namespace shingles {

void ShinglesViewModel::requestSync() {
  // The item sync with the repository comes with the QA tool's issue.
  platform::notBuiltYet("ShinglesViewModel::requestSync");
}

}  // namespace shingles
