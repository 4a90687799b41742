// Hands the developer tools index the screens that live above it (the
// filter's diagnostics, the shell's previews, the art's galleries). Once per
// process.
#pragma once

namespace vantry {

void registerDevScreenDestinations();

}  // namespace vantry
