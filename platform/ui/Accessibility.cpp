#include "platform/ui/Accessibility.h"

#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/Text.h"

namespace ui {

namespace accessibility_element_detail {

const Accessibility *own(const Node &n) { return n.attach && n.attach->accessibility ? n.attach->accessibility.get() : nullptr; }

// The only child that shows, when there is exactly one.
const Node *singleChild(const Node &n) {
  const Node *only = nullptr;
  for (auto &c : n.children) {
    if (c->inactive || c->isMask || c->isEmptyView()) continue;
    if (only) return nullptr;
    only = c.get();
  }
  return only;
}

bool hiddenHere(const Node &n) {
  if (auto *a = own(n); a && a->hidden.value_or(false)) return true;
  if (n.prim && n.prim->hasEffect()) {
    NodeEffect e;
    n.prim->effect(n, e);
    if (e.hidden) return true;
  }
  return false;
}

}  // namespace accessibility_element_detail

bool isAccessibilityHidden(const Node &node) {
  for (const Node *n = &node; n; n = n->parent) {
    if (accessibility_element_detail::hiddenHere(*n)) return true;
  }
  return false;
}

QStringList accessibleTexts(const Node &node) {
  using namespace accessibility_element_detail;  // NOLINT: function scope
  QStringList out;
  if (hiddenHere(node)) return out;
  if (auto *a = own(node); a && a->label) {
    out << *a->label;
    return out;
  }
  if (node.prim) {
    const QString t = node.prim->text();
    if (!t.isNull() && !t.isEmpty()) out << t;
  }
  for (auto &c : node.children) {
    if (!c->inactive && !c->isMask) out += accessibleTexts(*c);
  }
  return out;
}

AccessibleElement accessibleElement(const Node &node) {
  using namespace accessibility_element_detail;  // NOLINT: function scope
  AccessibleElement e;
  std::uint32_t removed = 0;
  bool labelSet = false, valueSet = false, hintSet = false, idSet = false, childrenSet = false, prioritySet = false;
  // Outer modifiers win; traits add up along the chain.
  for (const Node *n = &node; n; n = singleChild(*n)) {
    if (n != &node && own(*n) && own(*n)->identifier) break;  // a child element of its own
    if (const Accessibility *a = own(*n)) {
      if (!idSet && a->identifier) e.identifier = *a->identifier, idSet = true;
      if (!labelSet && a->label) e.label = *a->label, labelSet = true;
      if (!valueSet && a->value) e.value = *a->value, valueSet = true;
      if (!hintSet && a->hint) e.hint = *a->hint, hintSet = true;
      if (!childrenSet && a->children) e.children = *a->children, childrenSet = true;
      if (!prioritySet && a->sortPriority) e.sortPriority = *a->sortPriority, prioritySet = true;
      e.traits |= a->addTraits & ~removed;
      removed |= a->removeTraits;
      for (auto &act : a->actions) e.actions.push_back(act);
      if (!e.adjust && a->adjust) e.adjust = a->adjust;
    }
    if (n->prim) {
      if (dynamic_cast<const Text *>(n->prim.get())) e.traits |= std::uint32_t(AccessibilityTrait::staticText) & ~removed;
      if (dynamic_cast<const Image *>(n->prim.get())) e.traits |= std::uint32_t(AccessibilityTrait::image) & ~removed;
    }
  }
  if (!labelSet) e.label = accessibleTexts(node).join(QStringLiteral(", "));
  if (!node.env.get<IsEnabledKey>()) e.traits |= std::uint32_t(AccessibilityTrait::notEnabled);
  e.hidden = isAccessibilityHidden(node);
  return e;
}

}  // namespace ui
