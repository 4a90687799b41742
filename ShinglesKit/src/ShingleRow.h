// One work item as a list row: a stripe for critical items, the work kind's
// glyph, the title with its critical pill and commit line, then the pills for
// a fix ahead of this build and a pending upload, and one status slot
// (committing, an agent working, or the verdict). No actions of its own.
#pragma once

#include "ShinglesKit/core/ShingleItem.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

namespace shingles {

struct ShingleRow : ui::Component<ShingleRow> {
  ShingleItem item;
  bool isCommitting = false;
  bool showIcon = true;

  ShingleRow(ShingleItem item, bool isCommitting, bool showIcon)
      : item(std::move(item)), isCommitting(isCommitting), showIcon(showIcon) {}

  static constexpr int kTitleLimit = 160;
  // 1 normally; 0.45 when the fix is ahead of this build, 0.75 when that item is also critical.
  static double rowOpacity(const ShingleItem &item);
  // "3 commits ahead", "1 commit ahead", else "Update available".
  static QString aheadText(const ShingleItem &item);
  // What the status slot shows.
  enum class Status { committing, working, passed, failed, none };
  static Status status(const ShingleItem &item, bool isCommitting);

  ui::View body() const;
};

}  // namespace shingles
