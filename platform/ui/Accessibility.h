// What assistive technologies and tests read from a node: identifier, label,
// value, hint, traits, actions and how children join their parent element.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

enum class AccessibilityTrait : std::uint32_t {
  none = 0,
  button = 1u << 0,
  link = 1u << 1,
  header = 1u << 2,
  selected = 1u << 3,
  image = 1u << 4,
  staticText = 1u << 5,
  searchField = 1u << 6,
  summaryElement = 1u << 7,
  updatesFrequently = 1u << 8,
  isModal = 1u << 9,
  toggle = 1u << 10,
  tabBar = 1u << 11,
  textField = 1u << 12,
  adjustable = 1u << 13,
  notEnabled = 1u << 14,
};
inline constexpr std::uint32_t operator|(AccessibilityTrait a, AccessibilityTrait b) {
  return std::uint32_t(a) | std::uint32_t(b);
}

// How the children of an element show up: as they are, merged into it,
// kept as its children, or hidden behind its own label.
enum class AccessibilityChildren { automatic, combine, contain, ignore };

struct Accessibility {
  std::optional<QString> identifier;
  std::optional<QString> label;
  std::optional<QString> value;
  std::optional<QString> hint;
  std::uint32_t addTraits = 0;
  std::uint32_t removeTraits = 0;
  std::optional<bool> hidden;
  std::optional<AccessibilityChildren> children;
  std::vector<std::pair<QString, std::function<void()>>> actions;
  std::optional<double> sortPriority;
  std::optional<std::function<void(int)>> adjust;  // +1 increment, -1 decrement
};

}  // namespace ui
