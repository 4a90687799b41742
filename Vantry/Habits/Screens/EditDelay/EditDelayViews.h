// The views every page with an edit delay places around its content: the
// padlock button in its page bar (the delay in short form, a dot while
// something waits) and the bottom banner of the changes waiting out the delay,
// with a countdown, Cancel, and the way to ask a friend.
#pragma once

#include "Habits/DelayWaiver.h"
#include "Habits/EditDelay.h"

#include "platform/core/Date.h"

#include "platform/ui/Color.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct EditDelayBarButton : ui::Component<EditDelayBarButton> {
  EditDelay delay;
  int pendingCount = 0;
  ui::Color accent;
  std::function<void()> action;

  ui::View body() const;
};

// One value a waiting change alters, ready for display.
struct EditDelayValueChange {
  std::optional<QString> label;  // when a change alters more than one value
  QString from;
  QString to;

  QString id() const { return label.value_or(QString()) + u'|' + from + u'|' + to; }
  bool operator==(const EditDelayValueChange &) const = default;
};

// One waiting change as a page hands it to the banner.
struct EditDelayPendingRow {
  QString id;
  std::vector<EditDelayValueChange> changes;
  platform::Date landsAt;
  std::optional<DelayWaiverTarget> waiverTarget;  // none: the change cannot be asked about
  QString waiverSubject;                          // empty: no ask entry
  std::function<void()> cancel;

  // "from – to" per change, labels in front, joined by "  ·  ": the ask's detail.
  QString detailText() const;
};

struct EditDelayPendingBanner : ui::Component<EditDelayPendingBanner> {
  std::vector<EditDelayPendingRow> rows;
  ui::Color accent;
  QString explanation;
  double totalSeconds = 0;

  static constexpr int kVisibleRows = 4;

  static platform::Date soonestLanding(const std::vector<EditDelayPendingRow> &rows, platform::Date now);
  static QString headline(size_t rowCount);
  static QString toggleLabel(size_t rowCount);
  // Elapsed share of the wait for the soonest change at `t`, in 0…1.
  static double elapsedFraction(const std::vector<EditDelayPendingRow> &rows, double totalSeconds, platform::Date t);
  static ui::Text changeSummary(const std::vector<EditDelayValueChange> &changes);

  ui::View body(ui::Context &ctx) const;
};

// The banner in a page's bottom inset, only while something waits.
struct EditDelayPendingBannerInset : ui::Component<EditDelayPendingBannerInset> {
  std::vector<EditDelayPendingRow> rows;
  ui::Color accent;
  QString explanation;
  double totalSeconds = 0;

  ui::View body() const;
};

}  // namespace vantry
