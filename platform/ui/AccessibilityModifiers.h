// Accessibility modifiers. Identifiers are what tests and the QA tour find
// views by; labels and values are what a screen reader says.
#pragma once

#include "platform/ui/Accessibility.h"

#include <QString>

#include <functional>

namespace ui {

class View;

namespace detail {
View makeAccessibility(View content, std::function<void(Accessibility &)> edit);
}

template <class Self>
class AccessibilityModifiers {
 public:
  View accessibilityIdentifier(const QString &id) const;
  View accessibilityLabel(const QString &label) const;
  View accessibilityValue(const QString &value) const;
  View accessibilityHint(const QString &hint) const;
  View accessibilityAddTraits(std::uint32_t traits) const;
  View accessibilityAddTraits(AccessibilityTrait trait) const;
  View accessibilityRemoveTraits(std::uint32_t traits) const;
  View accessibilityRemoveTraits(AccessibilityTrait trait) const;
  View accessibilityHidden(bool hidden = true) const;
  View accessibilityElement(AccessibilityChildren children = AccessibilityChildren::ignore) const;
  View accessibilitySortPriority(double priority) const;
  // A named action assistive technologies offer (and tests run).
  View accessibilityAction(const QString &name, std::function<void()> action) const;
  // What increment (+1) and decrement (-1) do for an adjustable element.
  View accessibilityAdjustableAction(std::function<void(int)> adjust) const;
  // Of a modal element: the part of it, in its own coordinates, through which
  // the page beneath stays in use (read, and reached by Tab) — none for none.
  View accessibilityOpening(std::optional<QRectF> opening) const;

 private:
  View edit(std::function<void(Accessibility &)> f) const;
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
