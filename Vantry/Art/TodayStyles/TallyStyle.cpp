// The wall tally: every figure as a row of chalk marks.
#include "TodayStylesA.h"

#include "Art/SceneKit/TodayPalette.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

#include <cmath>

namespace vantry {

namespace {

// Built on first use and then shared by the marks and the ring, so both have the same thickness.
const ui::StrokeStyle &tallyStroke() {
  static const ui::StrokeStyle s{.lineWidth = 2.4, .cap = ui::LineCap::round, .join = ui::LineJoin::miter, .miterLimit = 10};
  return s;
}

// Marks leaning `lean` degrees (tops right when positive), crossed in fives; a
// ring for none when asked; past 24 only a dot tells the rest.
ui::View tallyMarks(int count, double lean, ui::Color tint, bool ringWhenEmpty) {
  // Captures by value because the drawing runs later, when this function's arguments are gone.
  return ui::Canvas([=](ui::GraphicsContext &g, QSizeF size) {
    const double h = size.height();
    // The tenth left free above and below gives the round caps room: in a 30-point row that is 3
    // points, and a cap reaches 1.2 past the end of its line.
    const double top = 0.1 * h, bottom = 0.9 * h;
    if (count <= 0) {
      if (!ringWhenEmpty) return;
      // The ring is 0.8 of the height across, so it fills the same band as the marks would.
      const double r = 0.4 * h;
      g.stroke(ui::Path::ellipse(QRectF(2, 0.5 * h - r, 2 * r, 2 * r)), tint.opacity(0.6), tallyStroke());
      return;
    }
    // Half the sideways travel of a leaning mark: the top moves by +d and the foot by -d, so the
    // mark turns about its middle. At 13 degrees and 30 points of height, d is about 2.8.
    const double d = (bottom - top) * std::tan(lean * M_PI / 180) * 0.5;
    // Starting |d| in from the edge keeps the first mark's outer end at 4 points, whichever way it
    // leans.
    double x = std::abs(d) + 4;
    const ui::Color ink = tint.opacity(0.85);
    for (int i = 0; i < std::min(count, 24); ++i) {
      ui::Path line;
      // The fifth mark crosses the four before it. With no lean those stand at 4, 12, 20 and 28
      // and x has reached 36, so the stroke runs from 1 to 35; the next group then starts at 49.
      if (i % 5 == 4) {
        line.move({x - 35, bottom - 1});
        line.addLine({x - 1, top + 1});
        x += 13;
      } else {
        // Shifts the top by up to 0.9 points to look hand drawn. It depends on the index alone, so
        // a redraw gives the same marks where a random shift would make them jump.
        const double w = 0.9 * std::sin(2.7 * i);
        line.move({x + d + w, top});
        line.addLine({x - d, bottom});
        x += 8;
      }
      g.stroke(line, ink, tallyStroke());
    }
    // Exactly 24 marks get no dot; from 25 on a single dot stands for whatever is left, however
    // much.
    if (count >= 25) g.fill(ui::Path::ellipse(QRectF(x + 3, (top + bottom) / 2 - 1.6, 3.2, 3.2)), htInkFaint());
  });
}

// The hairline is laid over the padded row, so it lies on the row's lower edge and not against the
// marks.
ui::View tallyRow(ui::View line, ui::View marks) {
  return ui::VStack(ui::HorizontalAlignment::leading(), 5.0, {std::move(line), marks.frame(std::nullopt, 30.0)})
      .padding(ui::Edges::vertical(), 9)
      .overlay(ui::Rectangle().fill(htStone().opacity(0.28)).frame(std::nullopt, 1.0), ui::Alignment::bottom());
}

ui::View readingRow(const HTReading &r) {
  const ui::Color tint = todayKindColor(r.habit.kind);
  const auto &m = r.measure;
  // These captions must agree with the divisors in htTallyMarkCount: 15 minutes for a timed
  // measure, 10 for tech use, 5 for the others.
  const char *scale = m.minutesOff ? "\u00B7 15m a mark"
                     : r.habit.kind == HabitTodayKind::techUse ? "\u00B7 10% a mark"
                                                              : "\u00B7 5m a mark";
  ui::Views line{htText(r.title(), htRounded(12, ui::Font::Weight::medium), htInk()), ui::Spacer(8)};
  if (m.clock) line.push_back(htText(*m.clock, htRounded(11), htInkFaint()));
  line.push_back(htText(m.value, htRounded(12, ui::Font::Weight::semibold), m.met ? tint : htInkSoft()));
  line.push_back(htText(htTr(scale), htRounded(10), htInkFaint()));
  const int off = m.minutesOff ? std::abs(*m.minutesOff) : 0;
  // Uses the same limit of 16 as htTallyMarkCount, so a ring never comes with a lean. The test
  // also guards the dereference: without minutesOff, off is 0 and the first branch is taken.
  const double lean = off < 16 ? 0 : *m.minutesOff > 0 ? 13 : -13;
  return tallyRow(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0, line),
                  tallyMarks(htTallyMarkCount(r), lean, tint, true));
}

// One upright mark per tenth, so a share of 0.73 draws 7. Nothing kept leaves the row bare, since
// a ring would claim a time that was met.
ui::View habitRow(const HabitTodaySnapshot &h, HabitSpan span) {
  const ui::Color tint = todayKindColor(h.kind);
  return tallyRow(ui::HStack(ui::VerticalAlignment::firstTextBaseline(), 8.0,
                             {
                                 htText(todayKindTitle(h.kind), htRounded(12, ui::Font::Weight::medium), htInk()),
                                 ui::Spacer(8),
                                 htText(h.summaryText(span), htRounded(10), htInkFaint()),
                                 htText(h.percentText(span), htRounded(12, ui::Font::Weight::semibold), tint),
                             }),
                  tallyMarks(int(std::round(h.share(span) * 10)), 0, tint, false));
}

}  // namespace

// A result of 0 is what brings out the ring in a reading's row.
int htTallyMarkCount(const HTReading &reading) {
  if (const auto off = reading.measure.minutesOff) {
    const int m = std::abs(*off);
    // Up to 15 minutes counts as on time. From there it rounds to the nearest quarter hour: 16
    // gives 1, 22 gives 1 and 23 gives 2.
    return m < 16 ? 0 : int(std::round(m / 15.0));
  }
  // Works on the number the value text starts with: 47 at 5 a mark gives 9, 85 at 10 a mark gives
  // 9, as halves round up. A text without leading digits counts as 0.
  const double perMark = reading.habit.kind == HabitTodayKind::techUse ? 10 : 5;
  return int(std::round(double(reading.leadingNumber()) / perMark));
}

ui::View HTTallyView::body() const {
  const bool today = span == HabitSpan::today;
  ui::Views rows;
  rows.push_back(htText(today              ? htTr("SCRATCHED UP TODAY")
                        : span == HabitSpan::week ? htTr("KEPT %1").arg(htTr("this week").toUpper())
                                                  : htTr("KEPT %1").arg(htTr("this month").toUpper()),
                        htRounded(10, ui::Font::Weight::semibold), htInkFaint())
                     .kerning(2)
                     .padding(ui::Edge::bottom, 18));
  // Today's rows are keyed by kind and label, because one habit may have several; in the longer
  // spans each habit has one row and its kind is enough.
  if (today)
    for (const HTReading &r : htReadings(data)) rows.push_back(readingRow(r).id(r.id()));
  else
    for (const auto &h : data.habits) rows.push_back(habitRow(h, span).id(rawValue(h.kind)));
  rows.push_back(htText(today ? htTr("Marks lean the way the clock missed \u2014 right is later, left is earlier. A "
                                     "ring means it came in on time.")
                              : htTr("One mark a tenth of the span kept. A night with one end on time counts half "
                                     "a day."),
                        htRounded(11), htInkFaint())
                     .padding(ui::Edge::top, 16));
  // The first width caps the column at 520 points; the second fills the screen and keeps that
  // column at the leading edge instead of in the middle.
  return htScrollBody(ui::VStack(ui::HorizontalAlignment::leading(), 0.0, rows)
                          .frameMaxWidth(520, ui::Alignment::leading())
                          .frameMaxWidth(ui::infinity, ui::Alignment::leading())
                          .padding(ui::EdgeInsets(26, 26, 44, 26)));
}

}  // namespace vantry
