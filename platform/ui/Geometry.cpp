/*
 * Registers custom alignments and works out where an alignment falls within a view. Custom ids
 * start at 100 and index one process-wide list of fractions, shared by both axes. ViewDimensions
 * asks its node for an explicit guide first and otherwise uses the default position computed from
 * the length.
 */
#include "platform/ui/Geometry.h"

#include "platform/ui/LayoutModifiers.h"
#include "platform/ui/Node.h"

#include <mutex>
#include <vector>

namespace ui {

namespace geometry_detail {
// Default fractions of custom alignments, indexed by id - 100.
std::vector<double> &customAlignmentFractions() {
  static std::vector<double> fractions;
  return fractions;
}
int registerCustomAlignment(double fraction) {
  static std::mutex mutex;
  // Adding the fraction and deriving the id from the new size must happen together, or two
  // registrations could return the same id.
  std::lock_guard lock(mutex);
  auto &f = customAlignmentFractions();
  f.push_back(fraction);
  // The first registration returns 100, the second 101.
  return 100 + int(f.size()) - 1;
}
double fractionFor(int id, double fallback) {
  if (id < 100) return fallback;
  auto &f = customAlignmentFractions();
  const size_t i = size_t(id - 100);
  // An id that no registration returned takes the fallback.
  return i < f.size() ? f[i] : fallback;
}
}  // namespace geometry_detail

HorizontalAlignment HorizontalAlignment::custom(double defaultFraction) {
  return {geometry_detail::registerCustomAlignment(defaultFraction)};
}

double HorizontalAlignment::defaultValue(double width) const {
  switch (id) {
    case 0: return 0;
    case 1: return width / 2;
    case 2: return width;
    // A fraction of 0.25 in a width of 200 gives 50.
    default: return width * geometry_detail::fractionFor(id, 0.5);
  }
}

VerticalAlignment VerticalAlignment::custom(double defaultFraction) {
  return {geometry_detail::registerCustomAlignment(defaultFraction)};
}

double VerticalAlignment::defaultValue(double height) const {
  switch (id) {
    case 0: return 0;
    case 1: return height / 2;
    case 2:
    case 3:
    case 4: return height;  // views without text put their baseline at the bottom
    default: return height * geometry_detail::fractionFor(id, 0.5);
  }
}

double ViewDimensions::operator[](HorizontalAlignment a) const {
  // Without a node there is no explicit guide to ask for.
  if (!node) return a.defaultValue(width);
  return node->explicitGuide(a, QSizeF(width, height), guideLimit).value_or(a.defaultValue(width));
}

double ViewDimensions::operator[](VerticalAlignment a) const {
  if (!node) return a.defaultValue(height);
  return node->explicitGuide(a, QSizeF(width, height), guideLimit).value_or(a.defaultValue(height));
}

}  // namespace ui
