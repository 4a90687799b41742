#include "IconPageScaffold.h"

#include "PaperKit.h"

#include "platform/ui/GeometryReader.h"
#include "platform/ui/Stack.h"
#include "platform/ui/TimelineView.h"

#include <cmath>
#include <limits>

namespace vantry {

std::optional<int> nearestIconSlot(const std::vector<QPointF> &slots, QPointF tap, double reach) {
  std::optional<int> best;
  double bestDistance = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < slots.size(); ++i) {
    const double d = std::hypot(slots[i].x() - tap.x(), slots[i].y() - tap.y());
    if (d < bestDistance) {  // strictly nearer: a tie keeps the earlier slot
      bestDistance = d;
      best = int(i);
    }
  }
  if (!best || !(bestDistance < reach)) return std::nullopt;
  return best;
}

void IconPageScaffold::handleTap(QPointF point, QSizeF size) const {
  if (!layout) return;
  const std::optional<int> hit = nearestIconSlot(layout(size, int(habits.size())), point, tapReach);
  if (hit && *hit < int(habits.size())) selected.set(habits[std::size_t(*hit)]);
}

void IconPageScaffold::draw(ui::GraphicsContext &g, QSizeF size, platform::Date now) const {
  if (render) render(g, size, ringItems(habits, transitions, now), now.timeIntervalSinceReferenceDate());
}

ui::View IconPageScaffold::body() const {
  const IconPageScaffold self = *this;
  return ui::GeometryReader([self](const ui::GeometryProxy &proxy) {
    const QSizeF size = proxy.size();
    return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self, size](const ui::TimelineContext &c) {
      const platform::Date now = c.date;
      return ui::ZStack({
          PaperBackground{},
          ui::Canvas([self, now](ui::GraphicsContext &g, QSizeF s) { self.draw(g, s, now); }).allowsHitTesting(false),
          RoundTapCatcher{{}, [self, size](QPointF p) { self.handleTap(p, size); }},
      });
    });
  });
}

}  // namespace vantry
