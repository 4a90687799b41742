#include "SharedShinglesViewModel.h"

namespace vantry {

shingles::ShinglesViewModel &sharedShinglesViewModel() {
  // The app's repository, keys and build action are set up by the developer tools' issue.
  static shingles::ShinglesViewModel model{shingles::ShinglesConfig{}};
  return model;
}

}  // namespace vantry
