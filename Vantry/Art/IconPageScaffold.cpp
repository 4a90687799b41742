/*
 * Runs a page of habits: body rebuilds the picture on a timeline of 30 frames a second, draw turns
 * habits and their transitions into items for the page's render function, and handleTap turns a
 * point back into a habit. Drawing and tapping share no stored positions, so the layout used here
 * must agree with the one render uses.
 */
#include "IconPageScaffold.h"

#include "Art/SceneKit/BloomDay.h"
#include "Art/SceneKit/PaperKit.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <cmath>
#include <limits>

namespace vantry {

QString pageTallyText(const std::vector<RingItem> &items) {
  double sum = 0;
  int kept = 0;
  for (const RingItem &item : items) {
    sum += item.fraction;
    // The same limit as the done marks, so an item at 0.98 counts as kept. Fractions of 1, 0.5 and
    // 0 read as 50% and 1 of 3.
    if (item.fraction >= 0.98) ++kept;
  }
  const double mean = items.empty() ? 0 : sum / double(items.size());
  // Converting a NaN or infinite mean to an integer would be undefined, so it shows 0.
  return QString::fromUtf8("Today %1% · %2 of %3")
      .arg(std::isfinite(mean) ? qint64(std::round(mean * 100)) : 0)
      .arg(kept)
      .arg(items.size());
}

void drawPageDateLine(ui::GraphicsContext &g, QPointF at, ui::UnitPoint anchor) {
  // The same weekday, month and day line as the day bloom's.
  g.draw(ui::Text(todayDateLine())
             .font(ui::Font::system(13, ui::Font::Weight::semibold, ui::Font::Design::rounded))
             .foregroundColor(PaperPalette::ink().opacity(0.72)),
         at, anchor);
}

void drawPageTally(ui::GraphicsContext &g, const std::vector<RingItem> &items, QPointF at, ui::UnitPoint anchor) {
  g.draw(ui::Text(pageTallyText(items))
             .font(ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::rounded))
             .foregroundColor(PaperPalette::mutedInk()),
         at, anchor);
}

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
  // A tap exactly at reach misses, as does one on a page without slots.
  if (!best || !(bestDistance < reach)) return std::nullopt;
  return best;
}

void IconPageScaffold::handleTap(QPointF point, QSizeF size) const {
  if (!layout) return;
  const std::optional<int> hit = nearestIconSlot(layout(size, int(habits.size())), point, tapReach);
  // A layout may return more slots than there are habits; a hit on a spare slot selects nothing.
  if (hit && *hit < int(habits.size())) selected.set(habits[std::size_t(*hit)]);
}

void IconPageScaffold::draw(ui::GraphicsContext &g, QSizeF size, platform::Date now) const {
  if (render) render(g, size, ringItems(habits, transitions, now), now.timeIntervalSinceReferenceDate());
}

ui::View IconPageScaffold::body() const {
  // The closures run after this call has returned, so they hold a copy instead of this.
  const IconPageScaffold self = *this;
  return ui::GeometryReader([self](const ui::GeometryProxy &proxy) {
    const QSizeF size = proxy.size();
    return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self, size](const ui::TimelineContext &c) {
      const platform::Date now = c.date;
      return ui::ZStack({
          PaperBackground{},
          ui::Canvas([self, now](ui::GraphicsContext &g, QSizeF s) { self.draw(g, s, now); }).allowsHitTesting(false),
          ui::View(RoundTapCatcher{{}, [self, size](QPointF p) { self.handleTap(p, size); }})
              .accessibilityIdentifier(self.identifier),
      });
    });
  });
}

}  // namespace vantry
