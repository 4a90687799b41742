// The app's QA tool view model, made on first use with the app's configuration.
#pragma once

#include "ShinglesKit/src/ShinglesViewModel.h"

namespace vantry {

shingles::ShinglesViewModel &sharedShinglesViewModel();
// The configuration it is made with.
shingles::ShinglesConfig appShinglesConfig();
// The project's repository, owner/name (a build setting).
QString sharedShinglesRepository();
// The project checkout the build command runs in (a build setting).
QString sharedShinglesCheckout();

}  // namespace vantry
