/*
 * Wraps a view in a modifier that, when attached to a node, runs a stored edit on the node's
 * accessibility record.
 */
#include "platform/ui/AccessibilityModifiers.h"

#include "platform/ui/Modifier.h"

namespace ui {

namespace accessibility_detail {

class AccessibilityModifier final : public detail::Modifier<AccessibilityModifier, detail::TransparentModifier> {
 public:
  AccessibilityModifier(View content, std::function<void(Accessibility &)> edit)
      : Modifier(std::move(content)), edit_(std::move(edit)) {}
  void attachTo(Node &node) const override {
    auto &a = node.attachments().accessibility;
    // The record is created only when missing, so edits from several modifiers on one node add to
    // it instead of replacing one another.
    if (!a) a = std::make_shared<Accessibility>();
    edit_(*a);
  }

 private:
  std::function<void(Accessibility &)> edit_;
};

}  // namespace accessibility_detail

namespace detail {
View makeAccessibility(View content, std::function<void(Accessibility &)> edit) {
  return View(std::make_shared<accessibility_detail::AccessibilityModifier>(std::move(content), std::move(edit)));
}
}  // namespace detail

}  // namespace ui
