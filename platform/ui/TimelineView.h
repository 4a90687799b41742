// A view rebuilt on a schedule: periodically, every frame (for animations
// drawn from the time), or every minute. Passes are scheduled only while the
// view is on screen.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <functional>

namespace ui {

struct TimelineSchedule {
  enum class Kind { periodic, animation, everyMinute };
  Kind kind = Kind::animation;
  platform::Date start;
  double interval = 1.0 / 60;
  bool paused = false;

  static TimelineSchedule periodic(platform::Date from, double seconds) {
    return {Kind::periodic, from, std::max(seconds, 1e-3), false};
  }
  // Every frame, or no more often than `minimumInterval` seconds.
  static TimelineSchedule animation(double minimumInterval = 1.0 / 60, bool paused = false) {
    return {Kind::animation, {}, std::max(minimumInterval, 1.0 / 120), paused};
  }
  static TimelineSchedule everyMinute() { return {Kind::everyMinute, {}, 60, false}; }
};

struct TimelineContext {
  platform::Date date;
};

class TimelineView final : public Primitive, public Component<TimelineView> {
 public:
  TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext &)> content)
      : schedule_(schedule), content_(std::move(content)) {}
  void build(Builder &builder, Node &node) const override;
  void placeChildren(Node &node, const ProposedSize &p) const override;
  QString debugName() const override { return QStringLiteral("TimelineView"); }

 private:
  TimelineSchedule schedule_;
  std::function<View(const TimelineContext &)> content_;
};

}  // namespace ui
