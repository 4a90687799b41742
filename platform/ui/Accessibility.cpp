#include "platform/ui/Accessibility.h"

#include "platform/ui/Image.h"
#include "platform/ui/Node.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/ScrollView.h"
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
      if (!e.opening && a->opening) e.opening = a->opening;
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

#include "platform/ui/Host.h"

#include <QAccessible>

#include <algorithm>

namespace ui {

namespace accessibility_tree_detail {

bool isElement(const Node &n) {
  if (n.attach) {
    if (n.attach->accessibility) {
      const Accessibility &a = *n.attach->accessibility;
      if (a.identifier || a.label || a.value || a.addTraits || a.children || !a.actions.empty()) return true;
    }
    // A tap that only runs alongside (a tour's anchor around a control) makes no
    // element: the controls inside it are what is pressed, and they reach it.
    for (auto &g : n.attach->gestures) {
      if (g->kind == GestureSpec::Kind::press) return true;
      if (g->kind == GestureSpec::Kind::tap && g->priority != GestureSpec::Priority::simultaneous) return true;
    }
  }
  if (n.prim && (dynamic_cast<const Text *>(n.prim.get()) || dynamic_cast<const Image *>(n.prim.get()))) return true;
  return n.prim && n.prim->acceptsFocus(n);
}

// Wholly outside what shows: the window, cut down by the views that clip. Touching
// an edge is outside, unless the frame has no extent along that axis.
bool outside(const QRectF &f, const QRectF &shown) {
  constexpr double slack = 0.5;
  auto off = [](double lo, double extent, double from, double to) {
    return extent > 0 ? lo + extent <= from + slack || lo >= to - slack : lo < from - slack || lo > to + slack;
  };
  return off(f.left(), f.width(), shown.left(), shown.right()) || off(f.top(), f.height(), shown.top(), shown.bottom());
}

// What shows of a node's children: scroll views and clipped views cut it to
// their frame; a scroll view also to what its bars (the safe area they inset
// over its content: a page's title bar, a tab bar, a composer) leave uncovered.
QRectF shownInside(const Node &n, const QRectF &shown) {
  if (!n.prim || !n.prim->hasEffect()) return shown;
  NodeEffect e;
  n.prim->effect(n, e);
  if (!e.clipToBounds && !e.clipShape) return shown;
  QRectF frame = n.laidOutFrame();
  if (dynamic_cast<const ScrollView *>(n.prim.get())) {
    const EdgeInsets &bars = n.safeInside;
    frame.adjust(bars.leading, bars.top, -bars.trailing, -bars.bottom);
  }
  return shown.intersected(frame);
}

void collect(const Node &n, const QRectF &shown, std::vector<AccessibilityTreeNode> &out) {
  if (n.inactive || n.isMask) return;
  if (accessibility_element_detail::hiddenHere(n)) return;
  const QRectF inside = shownInside(n, shown);
  // Pages a pager or scroll view keeps beside the one in view are not read out.
  if (inside.isEmpty()) return;
  if (!isElement(n)) {
    for (auto &c : n.children) collect(*c, inside, out);
    return;
  }
  AccessibilityTreeNode t;
  t.frame = n.laidOutFrame();
  if (outside(t.frame, shown)) return;
  t.element = accessibleElement(n);
  t.identity = n.id;
  // An element stands for the single-child chain below it; what branches off
  // further down nests inside it unless it combines or ignores its children.
  const Node *bottom = &n;
  while (const Node *next = accessibility_element_detail::singleChild(*bottom)) {
    if (next->attach && next->attach->accessibility && next->attach->accessibility->identifier) break;
    bottom = next;
  }
  QRectF below = inside;
  for (const Node *c = &n; c != bottom && !below.isEmpty();) {
    c = accessibility_element_detail::singleChild(*c);
    below = shownInside(*c, below);
  }
  const auto mode = t.element.children;
  if (mode != AccessibilityChildren::combine && mode != AccessibilityChildren::ignore && !below.isEmpty()) {
    if (bottom != &n && accessibility_element_detail::singleChild(*bottom) == nullptr) {
      for (auto &c : bottom->children) collect(*c, below, t.children);
    } else if (bottom == &n) {
      for (auto &c : n.children) collect(*c, below, t.children);
    } else {
      collect(*accessibility_element_detail::singleChild(*bottom), below, t.children);
    }
    // A control reads its label's texts as its own; they are not repeated inside it.
    const bool control = t.element.traits & (std::uint32_t(AccessibilityTrait::button) | std::uint32_t(AccessibilityTrait::toggle));
    if (control && mode != AccessibilityChildren::contain) t.children.clear();
  }
  out.push_back(std::move(t));
}

void sortByPriority(std::vector<AccessibilityTreeNode> &nodes) {
  std::stable_sort(nodes.begin(), nodes.end(), [](const auto &a, const auto &b) {
    return a.element.sortPriority > b.element.sortPriority;
  });
  for (auto &n : nodes) sortByPriority(n.children);
}

}  // namespace accessibility_tree_detail

AccessibilityTreeNode accessibilityTree(Host &host) {
  AccessibilityTreeNode root;
  root.frame = QRectF(QPointF(0, 0), host.size());
  // A presentation hides what lies below it.
  const std::vector<Node *> layers = host.layerRoots();
  Node *top = layers.empty() ? host.rootNode() : layers.back();
  // A host not sized yet cuts nothing away.
  const QRectF shown = root.frame.isEmpty() ? QRectF(-1e9, -1e9, 2e9, 2e9) : root.frame;
  if (top) accessibility_tree_detail::collect(*top, shown, root.children);
  // A modal element drawn over the page (an overlay that takes every click)
  // hides what lies below it, as a presentation does: the last one drawn is read alone.
  const AccessibilityTreeNode *modal = nullptr;
  std::function<void(const AccessibilityTreeNode &)> findModal = [&](const AccessibilityTreeNode &n) {
    if (n.element.traits & std::uint32_t(AccessibilityTrait::isModal)) modal = &n;
    for (const auto &c : n.children) findModal(c);
  };
  for (const auto &c : root.children) findModal(c);
  if (modal && !(root.children.size() == 1 && &root.children.front() == modal)) {
    // What it leaves open to the page beneath is read beside it.
    std::vector<AccessibilityTreeNode> read{*modal};
    if (modal->element.opening) {
      const QRectF hole = modal->element.opening->translated(modal->frame.topLeft());
      std::function<void(const AccessibilityTreeNode &)> keepOpen = [&](const AccessibilityTreeNode &n) {
        if (&n == modal) return;
        if (!n.frame.isEmpty() && hole.contains(n.frame)) {
          read.push_back(n);
          return;
        }
        for (const auto &c : n.children) keepOpen(c);
      };
      for (const auto &c : root.children) keepOpen(c);
    }
    root.children = std::move(read);
  }
  accessibility_tree_detail::sortByPriority(root.children);
  return root;
}

int accessibleRole(std::uint32_t traits) {
  auto has = [traits](AccessibilityTrait t) { return traits & std::uint32_t(t); };
  if (has(AccessibilityTrait::tabBar)) return QAccessible::PageTabList;
  if (has(AccessibilityTrait::textField) || has(AccessibilityTrait::searchField)) return QAccessible::EditableText;
  if (has(AccessibilityTrait::radioButton)) return QAccessible::RadioButton;
  if (has(AccessibilityTrait::toggle)) return QAccessible::CheckBox;
  if (has(AccessibilityTrait::adjustable)) return QAccessible::Slider;
  if (has(AccessibilityTrait::link)) return QAccessible::Link;
  if (has(AccessibilityTrait::button)) return QAccessible::Button;
  if (has(AccessibilityTrait::header)) return QAccessible::Heading;
  if (has(AccessibilityTrait::image)) return QAccessible::Graphic;
  if (has(AccessibilityTrait::isModal)) return QAccessible::Dialog;
  if (has(AccessibilityTrait::staticText)) return QAccessible::StaticText;
  return QAccessible::Grouping;
}

}  // namespace ui
