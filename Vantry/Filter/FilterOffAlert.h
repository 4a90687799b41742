// The "filter-off" notification: posted once when the filter stops for a
// reason the user should hear of, re-armed when it comes back on. Stays quiet
// for a stop the app itself caused in the last 20 seconds.
#pragma once

#include "filter-model/src/FilterStopReason.h"

#include "platform/core/Date.h"

namespace platform {
class UserDefaults;
}

namespace vantry {

void postFilterOffAlert(FilterStopReason reason, platform::UserDefaults *suite, platform::Date now);
void clearFilterOffAlert(platform::UserDefaults *suite);

}  // namespace vantry
