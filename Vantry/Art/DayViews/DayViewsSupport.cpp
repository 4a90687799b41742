/*
 * Keeps the one installed DayViewsSupport in a function-local static: install() replaces it whole,
 * current() returns a reference.
 */
#include "DayViewsSupport.h"

namespace vantry {
namespace {
DayViewsSupport &installed() {
  static DayViewsSupport support;
  return support;
}
}  // namespace

void DayViewsSupport::install(DayViewsSupport support) { installed() = std::move(support); }
const DayViewsSupport &DayViewsSupport::current() { return installed(); }

}  // namespace vantry
