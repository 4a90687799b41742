// The app's developer screens, as the QA banner's index lists them.
#include "ShinglesKit/src/DevScreen.h"

#include "platform/core/Log.h"

namespace shingles {

std::vector<DevScreen> DevScreen::all() {
  // The developer tools index fills this list with its screens.
  platform::notBuiltYet("DevScreen::all");
  return {};
}

}  // namespace shingles
