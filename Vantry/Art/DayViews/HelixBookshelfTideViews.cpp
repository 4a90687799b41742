/*
 * Draws a day as two intertwined strands with beads, as a shelf of spines and as a smoothed water
 * line. The free functions turn the day's hours into points, heights and colours, and the bodies
 * paint them inside closures that hold their own copy of the day. The helix relies on its strands
 * and beads using the same wave, and the tide on its points and drawn baseline using the same
 * fraction of the height. Time enters only through the helix phase; the shelf and the tide depend
 * on the day and the size.
 */
#include "HelixBookshelfTideViews.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Art/DayViews/DayPicture.h"
#include "Kit/ColorHex.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"

namespace vantry {

using namespace dayviews;
using Kind = ProtoHour::Kind;

namespace {
VANTRY_HEX_COLOR(tideTeal, u"#26A69A")

double helixX(double s, double width) { return (s + 0.5) * width / 24; }

// Needs at least one point, since front() is undefined on an empty vector; helixStrand meets this
// by starting its list with a point.
ui::Path helixPath(const std::vector<QPointF> &points) {
  ui::Path p;
  p.move(points.front());
  for (size_t i = 1; i < points.size(); ++i) p.addLine(points[i]);
  return p;
}

// Quadratic curves through the midpoints, ending on the last point; closed
// down to the baseline when asked.
ui::Path tidePath(const std::vector<QPointF> &p, std::optional<double> closedAt) {
  // Each curve ends midway between two points and uses the earlier one as its control, so the line
  // is smooth but passes near the inner points rather than through them. The first curve is in
  // effect straight, as its control is its own start. The list must not be empty.
  ui::Path path;
  path.move(p.front());
  for (size_t i = 1; i < p.size(); ++i) path.addQuadCurve((p[i - 1] + p[i]) / 2, p[i - 1]);
  path.addLine(p.back());
  // The closing edges run down at the last x, back along the baseline and up at the first x. They
  // are wanted for the fill only; the stroke passes no baseline, so the sides get no outline.
  if (closedAt) {
    path.addLine({p.back().x(), *closedAt});
    path.addLine({p.front().x(), *closedAt});
    path.closeSubpath();
  }
  return path;
}

// Twenty steps do not count as walking, twenty-one do.
bool helixWalked(const ProtoHour &h) { return h.hasData && h.steps > 20; }
// The seconds are optional, so presence is tested before the value is read. A missing figure
// counts as not used, and exactly 60 seconds counts as used.
bool helixPhone(const ProtoHour &h) {
  return h.hasData && h.remotePhoneUnlockedSeconds && *h.remotePhoneUnlockedSeconds >= 60;
}
}  // namespace

// The wave advances 0.55 radians per hour, a full turn in about 11.4 hours, so the day shows
// roughly two turns. The middle, the 0.18 amplitude and this rate must match helixMarks, or the
// beads drift off their strands.
std::vector<QPointF> helixStrand(QSizeF size, double phase) {
  const double w = size.width(), m = 0.5 * size.height(), a = 0.18 * size.height();
  std::vector<QPointF> points{{helixX(0, w), m + a * std::sin(phase)}};
  // Repeated addition, as drawn: it stops just short of 23.5.
  for (double s = 0.2; s <= 23.5; s += 0.2)
    points.emplace_back(helixX(s, w), m + a * std::sin(0.55 * s + phase));
  return points;
}

std::vector<HelixMarks> helixMarks(const ProtoDay &day, QSizeF size, double t) {
  // Half of t is the phase, the same value the body gives to helixStrand, so beads and strands
  // turn together, once in about 12.6 units of t.
  const double w = size.width(), m = 0.5 * size.height(), a = 0.18 * size.height(), phi = 0.5 * t;
  std::vector<HelixMarks> out;
  for (const ProtoHour &h : day.hours) {
    const double x = helixX(h.hour, w), theta = 0.55 * h.hour + phi;
    // The phone bead is half a turn from the movement bead, which mirrors it across the middle
    // line at the same x. They meet where the sine is zero.
    out.push_back({h.hour,
                   {x, m + a * std::sin(theta)},
                   {x, m + a * std::sin(theta + std::numbers::pi)},
                   helixWalked(h),
                   helixPhone(h)});
  }
  return out;
}

std::vector<Spine> bookSpines(const ProtoDay &day) {
  std::vector<Spine> out;
  for (const ProtoHour &h : day.hours) {
    const Kind kind = h.kind(day);
    // The jitter is taken from the hour's number alone, not from the day's data, so it varies the
    // shelf without standing for activity.
    const double j = dayart::hourJitter(h.hour) / 96.0;
    const ui::Color c = kindColorIn(h, day);
    // Future spines are a flat 20 and sleeping ones start at 44. A waking hour with j at 0.5 and
    // intensity 0.5 gets 78 + 13 + 26 = 117, so activity moves the height twice as far as jitter
    // can for the same fraction.
    if (kind == Kind::future)
      out.push_back({20, c.opacity(0.15)});
    else if (kind == Kind::asleep)
      out.push_back({44 + 10 * j, c.opacity(0.4)});
    else
      out.push_back({78 + 26 * j + 52 * h.intensity(), c.opacity(0.9)});
  }
  return out;
}

std::vector<QPointF> tidePoints(const ProtoDay &day, QSizeF size) {
  const double base = 0.78 * size.height(), rise = 0.55 * size.height();
  std::vector<QPointF> out;
  // Hours without data are left out rather than put at zero, so the curve joins the neighbours on
  // either side directly. The 0.03 floor keeps quiet hours visible: at a height of 200 the
  // baseline is 156 and the lowest water 152.7.
  for (const ProtoHour &h : day.hours)
    if (h.hasData)
      out.emplace_back((h.hour + 0.5) * size.width() / 24, base - std::max(h.intensity(), 0.03) * rise);
  return out;
}

ui::View HelixView::body() const {
  const ProtoDay d = day;
  return captioned(animatedCanvas(fixedTime,
                                  [d](ui::GraphicsContext &g, QSizeF size, double t) {
                                    const double phi = 0.5 * t;
                                    // The strands are drawn before the beads so that the beads
                                    // cover them. The second strand is shifted by pi, just as the
                                    // phone beads are.
                                    g.stroke(helixPath(helixStrand(size, phi)),
                                             dayart::walkedOrange().opacity(0.35), 1.5);
                                    g.stroke(helixPath(helixStrand(size, phi + std::numbers::pi)),
                                             dayart::deviceBlue().opacity(0.35), 1.5);
                                    const ui::Color faint = ui::Color::secondary().opacity(0.15);
                                    for (const HelixMarks &h : helixMarks(d, size, t)) {
                                      // A rung needs both signals in the same hour, and goes in
                                      // before that hour's beads so that they hide its ends.
                                      if (h.walked && h.phoneUsed) {
                                        ui::Path rung;
                                        rung.move(h.movement);
                                        rung.addLine(h.phone);
                                        g.stroke(rung, ui::ShapeStyle::secondary().opacity(0.3), 1);
                                      }
                                      // Hours without the signal keep a small faint bead, so the
                                      // strand still shows where they fall.
                                      g.fill(dayart::circlePath(h.movement, h.walked ? 9 : 4),
                                             h.walked ? dayart::walkedOrange() : faint);
                                      g.fill(dayart::circlePath(h.phone, h.phoneUsed ? 9 : 4),
                                             h.phoneUsed ? dayart::deviceBlue() : faint);
                                    }
                                  }),
                   QStringLiteral("movement and phone, winding around each other"));
}

ui::View BookshelfView::body() const {
  const ProtoDay d = day;
  return captioned(
      sizedPicture([d](QSizeF size) {
        // The 69 is the 23 gaps of 3 between 24 spines; a picture 309 wide leaves 10 for each.
        // Below 69 the width is held at zero instead of going negative.
        const double width = std::max(0.0, (size.width() - 69) / 24);
        ui::Views spines;
        for (const Spine &s : bookSpines(d))
          spines.push_back(ui::RoundedRectangle(2).fill(s.color).frame(width, s.height));
        return ui::VStack(
            ui::HorizontalAlignment::center(), 0,
            {
                ui::Spacer(),
                ui::HStack(ui::VerticalAlignment::bottom(), 3, std::move(spines)),
                ui::Rectangle().fill(ui::ShapeStyle::primary().opacity(0.2)).frame(std::nullopt, 2),
                quarterHourRow().padding(ui::Edge::top, 5),
            });
      }),
      QStringLiteral("a spine per hour — the thick reads were the full ones"));
}

ui::View TideView::body() const {
  const ProtoDay d = day;
  return captioned(sizedPicture([d](QSizeF size) {
                     const double base = 0.78 * size.height();
                     ui::View water = ui::Canvas([d](ui::GraphicsContext &g, QSizeF size) {
                       const double base = 0.78 * size.height();
                       const std::vector<QPointF> p = tidePoints(d, size);
                       // With fewer than two points there is no line to draw, and this test also
                       // keeps tidePath from an empty list. The baseline below is drawn in either
                       // case.
                       if (p.size() >= 2) {
                         // The gradient runs over the whole picture rather than the water's own
                         // top, so high water shows a stronger tint than low water.
                         g.fill(
                             tidePath(p, base),
                             ui::ShapeStyle::linear(ui::Gradient{tideTeal().opacity(0.3), ui::Color::clear()},
                                                    QPointF(0, 0), QPointF(0, size.height())));
                         g.stroke(tidePath(p, std::nullopt), tideTeal(), 1.8);
                       }
                       g.fill(ui::Path::roundedRect(QRectF(0, base - 0.5, size.width(), 1), 0),
                              ui::ShapeStyle::secondary().opacity(0.15));
                     });
                     // Same hour centres as tidePoints, so a mark sits directly below the point of
                     // its hour.
                     const auto markX = [&](int h) { return (h + 0.5) * size.width() / 24; };
                     const std::optional<int> first = d.firstActiveHour(), last = d.lastActiveHour();
                     // The marks belong to the first and last active hours and each is shown only
                     // when its hour exists, so a day without activity is just the water and its
                     // baseline.
                     return ui::ZStack({
                         water,
                         ui::when(first.has_value(),
                                  [&] {
                                    return ui::Image::system(QStringLiteral("sunrise.fill"))
                                        .font(ui::Font::system(13))
                                        .foregroundColor(ui::Color::orange())
                                        .position(markX(first.value_or(0)), base + 16);
                                  }),
                         ui::when(last.has_value(),
                                  [&] {
                                    return ui::Image::system(QStringLiteral("moon.fill"))
                                        .font(ui::Font::system(12))
                                        .foregroundColor(dayart::nightPurple())
                                        .position(markX(last.value_or(0)), base + 16);
                                  }),
                     });
                   }),
                   QStringLiteral("the water rises when you do"));
}

}  // namespace vantry
