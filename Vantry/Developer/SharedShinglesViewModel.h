// The app's QA tool view model, made on first use with the app's configuration.
#pragma once

#include "ShinglesKit/src/ShinglesViewModel.h"

namespace vantry {

shingles::ShinglesViewModel &sharedShinglesViewModel();

}  // namespace vantry
