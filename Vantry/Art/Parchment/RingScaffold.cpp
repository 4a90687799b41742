/*
 * Lays out the ring picture and turns time and taps into drawing and selection. The view measures
 * its space, then a timeline rebuilds a stack of ground, canvas, tap layer and texts for each
 * tick. The canvas turns the habits and transitions into ring items for that moment and hands the
 * same items to the scene and to the names. Taps go through the same geometry function as the
 * drawing, and the result leaves through the selected binding.
 */
#include "RingScaffold.h"

#include "Art/SceneKit/NameRing.h"
#include "Art/SceneKit/NatureScene.h"
#include "Art/SceneKit/PaperKit.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"

#include <QCoreApplication>

#include <cmath>

namespace vantry {

QString ringFurnitureCaption(const std::vector<PaperHabit> &habits) {
  double sum = 0;
  int done = 0;
  for (const PaperHabit &h : habits) {
    sum += h.fraction;
    if (h.fraction >= 0.999) ++done;
  }
  // Without habits the sum would be divided by zero. A fraction that is not a number makes the
  // average one too, which the isfinite test below shows as 0. Fractions 1, 1 and 0.5 give 83% and
  // 2 of 3.
  const double average = habits.empty() ? 0 : sum / double(habits.size());
  return QCoreApplication::translate("RingFurniture", "Today %1% · %2 of %3 complete")
      .arg(std::isfinite(average) ? qint64(std::round(average * 100)) : 0)
      .arg(done)
      .arg(habits.size());
}

ui::View RingFurniture::body() const {
  const auto rounded = [](double size, ui::Font::Weight weight) {
    return ui::Font::system(size, weight, ui::Font::Design::rounded);
  };
  return ui::VStack({
      ui::Text(todayDateLine())
          .font(rounded(13, ui::Font::Weight::semibold))
          .foregroundColor(PaperPalette::ink().opacity(0.7))
          .padding(ui::Edge::top, 16),
      ui::Spacer(),
      ui::Text(ringFurnitureCaption(habits))
          .font(rounded(11, ui::Font::Weight::medium))
          .foregroundColor(PaperPalette::mutedInk())
          .padding(ui::Edge::bottom, 12),
  });
}

void RingScaffold::drawFrame(ui::GraphicsContext &g, QSizeF size, platform::Date now) const {
  const PaperGeom geom = PaperGeom::forCanvas(size);
  const std::vector<RingItem> items = ringItems(habits, transitions, now);
  // Computed once per frame, so the scene and the names work from the same values.
  if (draw) {
    ui::GraphicsContext scene = g;  // the names never inherit what a drawing left behind
    draw(scene, geom, items, now.timeIntervalSinceReferenceDate());
  }
  if (labelsBelow) drawRingNames(g, geom, items);
}

void RingScaffold::handleTap(QPointF point, QSizeF size) const {
  const std::optional<int> k = ringSectorAt(PaperGeom::forCanvas(size), point, int(habits.size()));
  // A tap that falls in no sector leaves the selection as it was. The index refers to habits in
  // the order given to ringItems.
  if (k) selected.set(habits[std::size_t(*k)]);
}

ui::View RingScaffold::body() const {
  // The nested callbacks run after body has returned, so they hold a copy of the scaffold and not
  // a pointer to it.
  const RingScaffold self = *this;
  return ui::GeometryReader([self](const ui::GeometryProxy &proxy) {
    const QSizeF size = proxy.size();
    return ui::TimelineView(ui::TimelineSchedule::animation(1.0 / 30), [self, size](const ui::TimelineContext &c) {
      const platform::Date now = c.date;
      // Later children lie on top: the tap layer covers the canvas, and the texts come last.
      return ui::ZStack({
          PaperBackground{},
          ui::Canvas([self, now](ui::GraphicsContext &g, QSizeF s) { self.drawFrame(g, s, now); })
              .allowsHitTesting(false),
          ui::View(RoundTapCatcher{{}, [self, size](QPointF p) { self.handleTap(p, size); }})
              .accessibilityIdentifier(QStringLiteral("ring-scaffold")),
          RingFurniture{{}, self.habits},
      });
    });
  });
}

}  // namespace vantry
