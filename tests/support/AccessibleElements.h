// The window's accessible element with an identifier, as a screen reader
// reaches it through Qt's accessibility layer.
#pragma once

#include "platform/ui/Accessibility.h"
#include "platform/ui/Testing.h"

#include <QAccessible>
#include <QString>

#include <functional>

inline QAccessibleInterface *accessibleElementWithId(QAccessibleInterface *root, const QString &identifier) {
  if (!root) return nullptr;
  if (root->text(QAccessible::DebugDescription) == identifier) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (auto *found = accessibleElementWithId(root->child(i), identifier)) return found;
  }
  return nullptr;
}

// Whether the tree a screen reader walks holds an element with this identifier
// after a pass (what a modal layer covers is left out of it).
inline bool inAccessibilityTree(ui::testing::Harness &h, const char *identifier) {
  bool found = false;
  std::function<void(const ui::AccessibilityTreeNode &)> walk = [&](const ui::AccessibilityTreeNode &n) {
    found = found || n.element.identifier == QLatin1String(identifier);
    for (const auto &c : n.children) walk(c);
  };
  h.update();
  walk(ui::accessibilityTree(h.host()));
  return found;
}
