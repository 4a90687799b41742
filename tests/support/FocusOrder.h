// Keyboard focus as a test sees it: the element the focus is in and the
// order Tab walks through a screen.
#pragma once

#include "platform/ui/Node.h"
#include "platform/ui/Testing.h"

#include <Qt>
#include <QStringList>

namespace vantry_testing {

// The identifier of the element the focus is in (a control carries it on the
// chain of single children its pressable body hangs from), else its label.
inline QString focusedIdentifier(ui::testing::Harness &h) {
  const ui::testing::Element focused(&h, h.host().focusedIdentity());
  for (const ui::Node *n = focused.node(); n; n = n->parent) {
    const QString id = ui::testing::Element(&h, n->id).identifier();
    if (!id.isEmpty()) return id;
    if (n->parent && n->parent->children.size() != 1) break;
  }
  return focused.label();
}

// Presses Tab (or Shift+Tab) `steps` times and lists where the focus went.
inline QStringList tabThrough(ui::testing::Harness &h, int steps, bool back = false) {
  QStringList seen;
  for (int i = 0; i < steps; ++i) {
    h.key(back ? Qt::Key_Backtab : Qt::Key_Tab, back ? int(Qt::ShiftModifier) : 0);
    seen << focusedIdentifier(h);
  }
  return seen;
}

// One full round of Tab from where the focus is, until it comes back to the first stop.
inline QStringList tabCycle(ui::testing::Harness &h, int limit = 60) {
  QStringList seen = tabThrough(h, 1);
  for (int i = 0; i < limit; ++i) {
    const QString next = tabThrough(h, 1).front();
    if (next == seen.front()) break;
    seen << next;
  }
  return seen;
}

// Tabs until the focus is on `identifier`; false when a full round never gets there.
inline bool tabTo(ui::testing::Harness &h, const QString &identifier, int limit = 60) {
  for (int i = 0; i < limit && focusedIdentifier(h) != identifier; ++i) h.key(Qt::Key_Tab);
  return focusedIdentifier(h) == identifier;
}

}  // namespace vantry_testing
