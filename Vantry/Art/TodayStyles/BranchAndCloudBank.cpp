// The branch (buds on a curved stem) and the cloud bank (a heap of soft
// ellipses), each over a legend of the habits' figures.
#include "Art/TodayStyles/StyleText.h"
#include "Art/TodayStyles/TodayStylePages.h"
#include "Art/TodayStyles/TodayStylesB.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantry {

using namespace ht;

// Sleep shows its two clocks, bed (measure 0) and wake (measure 1), in place of todayValue. Tech
// use adds its present state to the day's figure: 74 % with the filter off reads "74% off".
QString htTodayGlance(const HabitTodaySnapshot &h) {
  switch (h.kind) {
    case HabitTodayKind::techUse: {
      // No measures, or a measure that does not know its present state, counts as off.
      const bool on = !h.measures.empty() && h.measures.front().onNow.value_or(false);
      return h.todayValue + (on ? QStringLiteral(" on") : QStringLiteral(" off"));
    }
    case HabitTodayKind::sleep:
      return htShortClock(clockOf(h, 0)) + QStringLiteral(" · ") + htShortClock(clockOf(h, 1));
    default:
      return h.todayValue;
  }
}

// Differs from htTodayGlance in giving only the bed clock for sleep and no on or off for tech use.
QString htBedClockValue(const HabitTodaySnapshot &h) {
  return h.kind == HabitTodayKind::sleep ? htShortClock(clockOf(h, 0)) : h.todayValue;
}

namespace {

// The spacer takes up the free width, pushing the title and figure to opposite edges so figures
// line up between rows.
ui::View legendRow(const HabitTodaySnapshot &h, HabitSpan span, double size) {
  return ui::HStack(ui::VerticalAlignment::center(), std::nullopt,
                    {
                        label(todayKindTitle(h.kind), size, Weight::regular, htInkSoft()),
                        ui::Spacer(),
                        label(spanFigure(h, span, htTodayGlance(h)), size, Weight::medium, htInk()),
                    });
}

// Rows follow the order of data.habits, the same order in which the pictures place their buds and
// clouds.
ui::View legend(const HabitTodayData &data, HabitSpan span, double size, double spacing) {
  ui::Views rows;
  for (const HabitTodaySnapshot &h : data.habits) rows.push_back(legendRow(h, span, size));
  return ui::VStack(ui::HorizontalAlignment::center(), spacing, std::move(rows));
}

}  // namespace

ui::View htBranchView(const HabitTodayData &data, HabitSpan span) {
  // The lambda holds its own copies of the data and span because it draws later, when the caller's
  // reference may be gone.
  ui::View picture = ui::Canvas([data, span](ui::GraphicsContext &g, QSizeF size) {
    const double W = size.width(), H = size.height();
    // Only the stem goes in this layer, as its shape depends on the size alone; the buds vary with
    // the habits and are drawn outside it.
    htStaticLayer(g, HabitTodayStyle::branch, span, data, [W, H](ui::GraphicsContext &c) {
      ui::Path stem;
      stem.move({16, 0.45 * H});
      stem.addQuadCurve({W - 16, 0.55 * H}, {0.5 * W, 0.2 * H});
      c.stroke(stem, htSage().opacity(0.55), ui::StrokeStyle{.lineWidth = 2.5, .cap = ui::LineCap::round});
    });
    const std::vector<HabitTodaySnapshot> &habits = data.habits;
    const int n = int(habits.size());
    for (int i = 0; i < n; ++i) {
      const HabitTodaySnapshot &h = habits[size_t(i)];
      // With a single habit the divisor would be 0; the max makes it 1 and puts the bud at the
      // left end.
      const double t = double(i) / std::max(n - 1, 1);
      const double s = h.share(span);
      // The bud's diameter runs from 14 at share 0 to 24 at share 1.
      const double d = 14 + 10 * s;
      // Follows the stem by a formula of its own rather than sampling the curve. At the middle,
      // with the height of 140 set below, the bud is at y = 70 - 18 = 52 and the stem at 49. A
      // change to the stem's points or to that height needs a matching change here.
      const QPointF centre(16 + (W - 32) * t, H * (0.45 + 0.1 * t) - 18 * std::sin(std::numbers::pi * t));
      const QRectF bud(centre - QPointF(d / 2, d / 2), QSizeF(d, d));
      const ui::Color tint = todayKindColor(h.kind);
      g.fill(ui::Path::ellipse(bud), tint.opacity(0.25 + 0.55 * s));
      // Inset by half the line width, so the ring stays within the bud's own edge.
      g.stroke(ui::Path::ellipse(bud.adjusted(0.5, 0.5, -0.5, -0.5)), tint.opacity(0.35), 1);
    }
  });
  return ui::VStack(ui::HorizontalAlignment::center(), 0,
                    {
                        ui::Spacer(40),
                        picture.frame(std::nullopt, 140).padding(ui::Edges::horizontal(), 12),
                        legend(data, span, 12, 8).padding(ui::Edges::horizontal(), 36).padding(ui::Edge::top, 28),
                        ui::Spacer(24),
                    });
}

// Positions come from the index alone: the 3 is the middle of seven habits, which spread from -84
// to 84 across, and i % 3 deals them over three rows. Habit 5 sits 56 to the right and 22 down. A
// shorter list leans to the left. The share only changes size, from 90 × 40 to 110 × 52, and
// opacity.
ui::View htCloudBankView(const HabitTodayData &data, HabitSpan span) {
  ui::Views clouds;
  for (size_t i = 0; i < data.habits.size(); ++i) {
    const HabitTodaySnapshot &h = data.habits[i];
    const double s = h.share(span);
    clouds.push_back(ui::Ellipse()
                         .fill(todayKindColor(h.kind).opacity(0.12 + 0.35 * s))
                         .frame(90 + 20 * s, 40 + 12 * s)
                         .offset((double(i) - 3) * 28, (double(i % 3) - 1) * 22));
  }
  return ui::VStack(ui::HorizontalAlignment::center(), 24,
                    {
                        ui::Spacer(20),
                        ui::ZStack(std::move(clouds)).frame(std::nullopt, 160).padding(ui::Edges::horizontal(), 12),
                        legend(data, span, 13, 10).padding(ui::Edges::horizontal(), 36),
                        ui::Spacer(20),
                    });
}

}  // namespace vantry
