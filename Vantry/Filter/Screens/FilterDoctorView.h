// The "Filter Doctor" page for developers and testers: why the filter blocks
// or allows, from its live state, a DNS self-test, and the full report.
#pragma once

#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <memory>

namespace vantry {

class FilterDoctorModel;

struct FilterDoctorView : ui::Component<FilterDoctorView> {
  // Tests hand in a model; the page makes its own over the shared controller otherwise.
  std::shared_ptr<FilterDoctorModel> model;
  ui::View body(ui::Context &ctx) const;

  // "restored from keychain, Mar 5, 2024, 2:07 PM" and the like.
  static QString deviceIdOriginText(FilterDeviceID::Origin origin, platform::Date at);
};

}  // namespace vantry
