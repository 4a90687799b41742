/*
 * Turns the hours of a day into geometry and colour first and draws them second: vinylGrooves,
 * candleOf and pianoNotes work out the numbers, and the view bodies put them on screen. The record
 * and the candles also take a time t, which drives nothing but the turning sheen and the flicker
 * of the flames; the piano roll stands still. Grooves go by each hour's own number, candles by
 * position in the day's list, and notes by runs of hours. Each drawing closure holds its own copy
 * of the day.
 */
#include "VinylCandlesPianoRollViews.h"

#include <algorithm>
#include <cmath>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(recordBlack, u"#141414")
VANTRY_HEX_COLOR(labelRed, u"#C23B4B")

constexpr std::uint64_t vinylStillKey = 0x56696e796c2d3234ULL;

// The kind decides before the colour does: kindColor is ignored for a future or sleeping hour,
// which get a faint white so that their grooves still show on the black.
ui::Color grooveColor(Kind kind, const ui::Color &kindColor) {
  if (kind == Kind::future) return ui::Color::white(1, 0.05);
  if (kind == Kind::asleep) return ui::Color::white(1, 0.1);
  return kindColor.opacity(0.85);
}

// The hour at position h, or one without data when the day is short.
ProtoHour candleHourAt(const ProtoDay &day, int h) {
  if (h >= 0 && h < int(day.hours.size())) return day.hours[size_t(h)];
  ProtoHour missing;
  missing.hour = h;
  return missing;
}

// Stacks flame, wick and wax without gaps. Scaling about the bottom keeps the flame's foot on the
// wick while it flickers, and the bottom-aligned frame lets a short candle stand at the same level
// as a tall one.
ui::View candleColumn(const Candle &c) {
  ui::View flame = ui::when(c.flameSize.has_value(), [&] {
    return ui::View(ui::Image::system(QStringLiteral("flame.fill"))
                        .font(ui::Font::system(c.flameSize.value_or(10)))
                        .foregroundColor(ui::Color::orange())
                        .scaleEffect(c.flameScale, ui::UnitPoint::bottom()));
  });
  return ui::VStack(
             ui::HorizontalAlignment::center(), 0,
             {
                 flame,
                 ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.5)).frame(1.5, 5),
                 ui::ZStack({ui::RoundedRectangle(2.5).fill(c.bodyColor),
                             ui::RoundedRectangle(2.5).stroke(ui::ShapeStyle::primary().opacity(0.08), 1)})
                     .frame(12, c.bodyHeight),
             })
      .frame(ui::FrameLimits{.maxWidth = ui::infinity, .alignment = ui::Alignment::bottom()});
}

// Draws the twelve hours from `first`, so 0 covers 0 to 11 and 12 covers 12 to 23; the two labels
// below name the first and last of them.
ui::View candleShelf(const ProtoDay &day, int first, double t) {
  ui::Views columns;
  for (int h = first; h < first + 12; ++h) columns.push_back(candleColumn(candleOf(day, h, t)));
  return ui::VStack(
      ui::HorizontalAlignment::center(), 0,
      {
          ui::HStack(ui::VerticalAlignment::bottom(), 13, std::move(columns)),
          ui::Rectangle().fill(ui::ShapeStyle::secondary().opacity(0.2)).frame(std::nullopt, 1),
          ui::HStack({hourText(first, 9), ui::Spacer(), hourText(first + 11, 9)}).padding(ui::Edge::top, 4),
      });
}
}  // namespace

std::vector<VinylGroove> vinylGrooves(const ProtoDay &day, double side) {
  // The 24 steps fill the room between radius 28 and 6 points inside the rim. With side 308, k is
  // 5: hour 0 lies at radius 33, hour 23 at 148 of 154, and each stroke is 2.5 wide.
  const double k = (side / 2 - 34) / 24;
  std::vector<VinylGroove> out;
  if (k <= 0) return out;  // no room between the label and the rim
  for (const ProtoHour &h : day.hours) {
    // An hour outside 0 to 23 has no place in that room: hour 24 would land one step beyond the
    // last groove. An hour absent from the list leaves its ring empty.
    if (h.hour < 0 || h.hour > 23) continue;
    out.push_back({h.hour, 28 + k * (h.hour + 1), k / 2, grooveColor(h.kind(day), kindColorIn(h, day))});
  }
  return out;
}

Candle candleOf(const ProtoDay &day, int hour, double t) {
  const ProtoHour h = candleHourAt(day, hour);
  const Kind kind = h.kind(day);
  Candle c;
  c.hour = hour;
  // Intensity burns the wax down: 0 leaves 58 points, 0.5 leaves 39 and 1 leaves 20. A future hour
  // is a whole, nearly clear candle.
  c.bodyHeight = kind == Kind::future ? 58 : 20 + 38 * (1 - h.intensity());
  c.bodyColor =
      kind == Kind::future ? ui::Color::secondary().opacity(0.08) : kindColorIn(h, day).opacity(0.45);
  if (h.isActive()) {
    c.flameSize = 10 + 4 * h.intensity();
    // The scale swings between 0.86 and 1.14. The 1.3 per hour shifts the phase, so neighbouring
    // flames do not beat together.
    c.flameScale = 1 + 0.14 * std::sin(1.3 * hour + 8 * t);
  }
  return c;
}

std::vector<PianoNote> pianoNotes(const ProtoDay &day, QSizeF size) {
  // The left 72 points hold the lane names and 8 stay free on the right. Four lanes of 30 make the
  // 120, and 36 more leave room for the hour labels, so the whole block is centred vertically.
  const double p = size.width() - 72 - 8;
  const double top = (size.height() - 120 - 36) / 2;
  std::vector<PianoNote> out;
  const auto &lanes = activityLanes();
  for (int n = 0; n < int(lanes.size()); ++n) {
    const double y = top + 30 * n + 15;
    for (const auto &[start, length] : day.runs(lanes[size_t(n)].test)) {
      // At width 320 an hour is 10 points: a run of 2 from hour 9 gives a note 17 wide, centred at
      // x 172. The 3 points taken off part adjoining notes, and the minimum of 8 keeps a single
      // hour, 7 by that sum, easy to see.
      const double w = std::max(p * length / 24 - 3, 8.0);
      const double cx = 72 + p * start / 24 + p * length / 48;
      out.push_back({n, QRectF(cx - w / 2, y - 9.5, w, 19)});
    }
  }
  return out;
}

ui::View VinylView::body() const {
  const ProtoDay d = day;
  return captioned(
      animatedCanvas(fixedTime,
                     [d](ui::GraphicsContext &g, QSizeF area, double t) {
                       // A margin of 14 surrounds the record, which takes the shorter side: an
                       // area of 336 × 400 gives side 308 centred at (168, 200).
                       const QSizeF size(area.width() - 28, area.height() - 28);
                       const double side = std::min(size.width(), size.height());
                       if (side <= 0) return;
                       const QPointF c(14 + size.width() / 2, 14 + size.height() / 2);
                       const QRectF square(c.x() - side / 2, c.y() - side / 2, side, side);
                       // The record and its grooves stand still: kept per day and size.
                       drawKept(g, dayStillKey(vinylStillKey, d), square, [d, side](ui::GraphicsContext &k) {
                         // Coordinates in here start at the square's corner, not the canvas's. The
                         // result is kept, so nothing that depends on t belongs in this closure.
                         const QPointF mid(side / 2, side / 2);
                         const ui::Path record = dayart::circlePath(mid, side);
                         k.fill(record, recordBlack());
                         // The outermost stroke reaches k / 4 beyond its middle, which passes the
                         // rim once k exceeds 24; the clip cuts that off.
                         k.clip(record);
                         for (const VinylGroove &groove : vinylGrooves(d, side))
                           k.stroke(dayart::circlePath(mid, 2 * groove.radius), groove.color, groove.width);
                       });
                       // The sheen runs from 5 points off the centre to 5 inside the rim.
                       if (side / 2 - 10 > 0) {
                         // The move and the turn go to a copy, so the label below is still placed
                         // in canvas coordinates.
                         ui::GraphicsContext sheen = g;
                         sheen.translateBy(c.x(), c.y());
                         // The sheen turns 24 degrees per unit of t, a full round every 15.
                         sheen.rotate(ui::Angle::degrees(std::fmod(t * 24, 360.0)));
                         sheen.fill(
                             ui::Path::roundedRect(
                                 QRectF(-0.75, -side / 4 - (side / 2 - 10) / 2, 1.5, side / 2 - 10), 0),
                             ui::Color::white(1, 0.14));
                       }
                       // A record smaller than its label keeps the label on the record.
                       ui::GraphicsContext on = g;
                       if (side < 46) on.clip(dayart::circlePath(c, side));
                       on.fill(dayart::circlePath(c, 46), labelRed());
                       on.fill(dayart::circlePath(c, 6), recordBlack());
                     }),
      QStringLiteral("midnight at the label, evening at the rim"));
}

ui::View CandlesView::body() const {
  const ProtoDay d = day;
  return captioned(animatedPicture(fixedTime,
                                   [d](QSizeF, double t) {
                                     return ui::VStack(ui::HorizontalAlignment::center(), 34,
                                                       {candleShelf(d, 0, t), candleShelf(d, 12, t)})
                                         .padding(ui::Edges::horizontal(), 14)
                                         .frame(ui::FrameLimits{.maxHeight = ui::infinity});
                                   }),
                   QStringLiteral("the busy hours burned low — flames still mark the lively ones"));
}

ui::View PianoRollView::body() const {
  const ProtoDay d = day;
  return captioned(
      ui::Canvas([d](ui::GraphicsContext &g, QSizeF size) {
        // These two measures repeat those in pianoNotes and must change together with them, or the
        // notes slip off the grid and the lane names.
        const double p = size.width() - 72 - 8;
        const double top = (size.height() - 120 - 36) / 2;
        for (int n = 0; n <= 4; ++n) {
          const double x = 72 + p * (6 * n) / 24.0;
          g.fill(ui::Path::roundedRect(QRectF(x - 0.5, top, 1, 128), 0),
                 ui::ShapeStyle::secondary().opacity(n % 2 == 0 ? 0.12 : 0.06));
          // The line at 24 gets no label: at width 320 it stands at x 312, and its text would be
          // placed at 322, past the edge.
          if (n < 4) g.draw(hourText(6 * n, 9), QPointF(x + 10, top + 142));
        }
        const auto &lanes = activityLanes();
        for (int n = 0; n < int(lanes.size()); ++n)
          g.draw(ui::Text(lanes[size_t(n)].name)
                     .font(ui::Font::system(10, ui::Font::Weight::regular, ui::Font::Design::rounded))
                     .foregroundColor(lanes[size_t(n)].color),
                 QPointF(65, top + 30 * n + 15), ui::UnitPoint::trailing());
        // A note's lane is its index in activityLanes(), which is why the colour can be looked up
        // here. Notes come last and so cover the grid lines.
        for (const PianoNote &note : pianoNotes(d, size))
          g.fill(ui::Path::roundedRect(note.rect, 5), lanes[size_t(note.lane)].color.opacity(0.85));
      }),
      QStringLiteral("the longer the note, the longer it held"));
}

}  // namespace vantry
