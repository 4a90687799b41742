// Modifiers that configure the scroll views under them: disabling, content
// margins, paging, the position binding, indicators, clipping.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/State.h"

#include <functional>
#include <optional>

namespace ui {

class View;

enum class ScrollTargetBehavior { none, paging, viewAligned };
enum class ScrollIndicatorVisibility { automatic, visible, hidden };

// Options a scroll view reads from its environment.
struct ScrollOptions {
  bool disabled = false;
  EdgeInsets contentMargins;
  ScrollTargetBehavior target = ScrollTargetBehavior::none;
  ScrollIndicatorVisibility indicators = ScrollIndicatorVisibility::automatic;
  std::optional<Binding<std::optional<AnyHashable>>> position;
  bool clipDisabled = false;
  std::optional<UnitPoint> defaultAnchor;
};
struct ScrollOptionsKey {
  using Value = ScrollOptions;
  static Value defaultValue() { return {}; }
};

namespace detail {
View makeScrollOption(View content, std::function<void(ScrollOptions &)> edit);
View makeScrollTargetLayout(View content);
}  // namespace detail

template <class Self>
class ScrollModifiers {
 public:
  View scrollDisabled(bool disabled = true) const;
  View contentMargins(EdgeInsets margins) const;
  View contentMargins(Edges edges, double length) const;
  View scrollTargetBehavior(ScrollTargetBehavior behavior) const;
  // The id of the target view in sight; setting it scrolls there.
  View scrollPosition(Binding<std::optional<AnyHashable>> id) const;
  template <class T>
  View scrollPosition(Binding<std::optional<T>> id) const;
  // Marks the stack whose children are the scroll targets (paging, position).
  View scrollTargetLayout() const;
  View scrollIndicators(ScrollIndicatorVisibility visibility) const;
  View scrollClipDisabled(bool disabled = true) const;
  View defaultScrollAnchor(UnitPoint anchor) const;

 private:
  View option(std::function<void(ScrollOptions &)> edit) const;
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
