// The hub tests' day: 2024-03-09 00:00 UTC, and moments `hours` from it.
#pragma once

#include "platform/core/Date.h"

namespace vantry::testing {

constexpr double kTestDay = 1709942400;
inline platform::Date at(double hours) { return platform::Date::fromUnixSeconds(kTestDay + hours * 3600); }

}  // namespace vantry::testing
