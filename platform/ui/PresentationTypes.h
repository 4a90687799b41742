// Small value types of presentations and buttons, shared by the modifier
// declarations every view carries.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace ui {

enum class ButtonRole { none, cancel, destructive };

struct AlertButton {
  QString title;
  ButtonRole role = ButtonRole::none;
  std::function<void()> action;
  QString accessibilityIdentifier;
};

// Sheet sizes, largest last when the user may choose.
struct PresentationDetent {
  enum class Kind { medium, large, height, fraction } kind = Kind::large;
  double value = 0;
  static PresentationDetent medium() { return {Kind::medium, 0}; }
  static PresentationDetent large() { return {Kind::large, 0}; }
  static PresentationDetent height(double points) { return {Kind::height, points}; }
  static PresentationDetent fraction(double f) { return {Kind::fraction, f}; }
  bool operator==(const PresentationDetent &) const = default;
};

struct PresentationDetentsKey {
  using Value = std::vector<PresentationDetent>;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) {
    if (!next.empty()) value = next;
  }
};
struct InteractiveDismissDisabledKey {
  using Value = bool;
  static Value defaultValue() { return false; }
  static void reduce(Value &value, const Value &next) { value = value || next; }
};

}  // namespace ui
