// The images the sign-in and account screens bundle (Qt resources under
// :/assets). Call before the first image of them is shown.
#pragma once

namespace vantry {

void ensureAccountAssets();

}  // namespace vantry
