/*
 * Builds the content with the current time, then books one wake for the node each time it is
 * placed, unless it is paused or off screen.
 */
#include "platform/ui/TimelineView.h"

#include "platform/ui/Clock.h"
#include "platform/ui/HostPrivate.h"

#include <cmath>

namespace ui {

void TimelineView::build(Builder &builder, Node &node) const {
  node.perPass = true;  // it reads the clock and asks for wakes while laid out
  TimelineContext ctx;
  ctx.date = platform::Date::now();
  builder.child(node, View(content_(ctx)), Builder::slotOf(node.id, 0));
}

void TimelineView::placeChildren(Node &node, const ProposedSize &p) const {
  Primitive::placeChildren(node, p);
  if (schedule_.paused) return;
  auto &impl = hostOf(node);
  // Off screen, the timeline waits: nothing asks for passes.
  const QRectF window(QPointF(0, 0), impl.size);
  // An empty frame never intersects anything, so content without a size counts as on screen when
  // its corner lies in the window.
  if (!node.globalFrame().intersects(window) && !(node.frame.isEmpty() && window.contains(node.globalFrame().topLeft())))
    return;
  const double now = platform::Date::now().timeIntervalSinceReferenceDate();
  double delay = schedule_.interval;
  switch (schedule_.kind) {
    case TimelineSchedule::Kind::periodic: {
      const double start = schedule_.start.timeIntervalSinceReferenceDate();
      // Finds the next tick counted from the start, so late passes do not add drift. With start
      // 100, interval 10 and now 123, k is 3 and the delay 7.
      const double k = std::floor((now - start) / schedule_.interval) + 1;
      delay = std::max(1e-3, start + k * schedule_.interval - now);
      break;
    }
    case TimelineSchedule::Kind::everyMinute: delay = std::max(1e-3, 60 - std::fmod(now, 60.0)); break;
    case TimelineSchedule::Kind::animation: break;
  }
  impl.timelineWakes.insert({clock::now() + delay, node.id});
}

}  // namespace ui
