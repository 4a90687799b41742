// Inline definitions of AccessibilityModifiers (included by View.h).
#pragma once

namespace ui {

// Every modifier below ends here: it wraps a copy of the view and hands over a change to run when
// the node is attached. The lambdas capture by value because they run after the modifier call has
// returned.
template <class Self>
View AccessibilityModifiers<Self>::edit(std::function<void(Accessibility &)> f) const {
  return detail::makeAccessibility(View(self_()), std::move(f));
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityIdentifier(const QString &id) const {
  return edit([id](Accessibility &a) { a.identifier = id; });
}

// An empty label still counts as set, so accessibleElement() does not fall back to the subtree's
// texts.
template <class Self>
View AccessibilityModifiers<Self>::accessibilityLabel(const QString &label) const {
  return edit([label](Accessibility &a) { a.label = label; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityValue(const QString &value) const {
  return edit([value](Accessibility &a) { a.value = value; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityHint(const QString &hint) const {
  return edit([hint](Accessibility &a) { a.hint = hint; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityAddTraits(std::uint32_t traits) const {
  return edit([traits](Accessibility &a) {
    // A trait is kept in at most one of the two masks, so the edit that runs last decides. With
    // button and header added (1 | 4 = 5), removing header leaves addTraits 1 and removeTraits 4.
    a.addTraits |= traits;
    a.removeTraits &= ~traits;
  });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityRemoveTraits(std::uint32_t traits) const {
  return edit([traits](Accessibility &a) {
    // The removal is also remembered, since accessibleElement() uses it to mask traits found
    // further down the single-child chain.
    a.removeTraits |= traits;
    a.addTraits &= ~traits;
  });
}

// Passing false does not reveal a view inside a hidden ancestor, as isAccessibilityHidden() checks
// the whole parent chain.
template <class Self>
View AccessibilityModifiers<Self>::accessibilityHidden(bool hidden) const {
  return edit([hidden](Accessibility &a) { a.hidden = hidden; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityElement(AccessibilityChildren children) const {
  return edit([children](Accessibility &a) { a.children = children; });
}

// Higher priorities are read first among siblings; an unset one counts as 0, and equal ones keep
// their order.
template <class Self>
View AccessibilityModifiers<Self>::accessibilitySortPriority(double priority) const {
  return edit([priority](Accessibility &a) { a.sortPriority = priority; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityAddTraits(AccessibilityTrait trait) const {
  return accessibilityAddTraits(std::uint32_t(trait));
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityRemoveTraits(AccessibilityTrait trait) const {
  return accessibilityRemoveTraits(std::uint32_t(trait));
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityAction(const QString &name, std::function<void()> action) const {
  // Actions accumulate, unlike the single-valued settings, where a later edit overwrites the
  // earlier one.
  return edit([name, action](Accessibility &a) { a.actions.emplace_back(name, action); });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityAdjustableAction(std::function<void(int)> adjust) const {
  return edit([adjust](Accessibility &a) { a.adjust = adjust; });
}

template <class Self>
View AccessibilityModifiers<Self>::accessibilityOpening(std::optional<QRectF> opening) const {
  return edit([opening](Accessibility &a) { a.opening = opening; });
}

}  // namespace ui
