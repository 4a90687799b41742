// The product's web host name, a setting: "VANTRY_WEB_HOST" in the environment
// or in user defaults, "vantry.app" unless set. Links to the product's pages
// and the house account's name on contracts both read it.
#pragma once

#include <QString>

namespace vantry {

QString productWebHost();

}  // namespace vantry
