#include "SharedShinglesViewModel.h"

#include "ShinglesKit/src/DevScreen.h"

#include "platform/core/Log.h"

namespace vantry {

shingles::ShinglesViewModel &sharedShinglesViewModel() {
  // The app's repository, keys and build action are set up by the developer tools' issue.
  static shingles::ShinglesViewModel model{shingles::ShinglesConfig{}};
  return model;
}

}  // namespace vantry

namespace shingles {

std::vector<DevScreen> DevScreen::all() {
  // The developer tools index fills this list with its screens.
  platform::notBuiltYet("DevScreen::all");
  return {};
}

}  // namespace shingles
