// The window's accessible element with an identifier, as a screen reader
// reaches it through Qt's accessibility layer.
#pragma once

#include <QAccessible>
#include <QString>

inline QAccessibleInterface *accessibleElementWithId(QAccessibleInterface *root, const QString &identifier) {
  if (!root) return nullptr;
  if (root->text(QAccessible::DebugDescription) == identifier) return root;
  for (int i = 0; i < root->childCount(); ++i) {
    if (auto *found = accessibleElementWithId(root->child(i), identifier)) return found;
  }
  return nullptr;
}
