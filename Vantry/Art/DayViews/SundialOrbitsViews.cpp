/*
 * Draws the day as two 24-hour dials, and defines the tick labels and kind legend that the ray
 * dial uses as well. SundialView gives each hour one arc whose reach comes from arcOf. OrbitsView
 * has three rings, each lit for the hours that pass its own test, with a hand at the time of day.
 * The orbits' rings, ticks and step count are built once per body, and the timeline redraws only
 * the hand over them.
 */
#include "SundialOrbitsViews.h"

#include "DayArtKit.h"
#include "DayViewBits.h"

#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <numbers>

namespace vantry {

using namespace dayart;

namespace dayart {

// Labels hours 0, 6, 12 and 18, centred 12 points outside the dial's circle. The dial therefore
// needs padding around it, such as the 30 points of dialSquare.
ui::View dialTicks() {
  return ui::GeometryReader([](const ui::GeometryProxy &g) {
    const QPointF c(g.size().width() / 2, g.size().height() / 2);
    const double r = std::min(g.size().width(), g.size().height()) / 2;
    ui::Views labels;
    for (int n = 0; n < 24; n += 6) {
      const double a = hourAngle(n).radians;
      labels.push_back(ui::Text(hourLabel(n))
                           .font(roundedFont(10))
                           .foregroundStyle(ui::ShapeStyle::tertiary())
                           .position(c.x() + (r + 12) * std::cos(a), c.y() + (r + 12) * std::sin(a)));
    }
    return ui::ZStack(std::move(labels));
  });
}

// The kinds that a dial coloured by kindColor explains; RaysView shows the same list.
std::vector<KindLegendItem> dialLegendItems() {
  using K = ProtoHour::Kind;
  return {{QStringLiteral("Phone"), K::phone},
          {QStringLiteral("Computer"), K::computer},
          {QStringLiteral("Walk"), K::walking},
          {QStringLiteral("Habit"), K::habit},
          {QStringLiteral("Asleep"), K::asleep}};
}

ui::View kindLegend(const std::vector<KindLegendItem> &items) {
  ui::Views entries;
  for (const KindLegendItem &i : items) entries.push_back(legendEntry(kindColor(i.kind), i.label));
  return legendRow(std::move(entries), 14, 4);
}

}  // namespace dayart

namespace {

// The dial's square, 30 points in from the page so the labels fit.
ui::View dialSquare(ui::View layers) { return layers.aspectRatio(1, ui::ContentMode::fit).padding(30); }

ui::View centreCount(qint64 value, double size, const QString &words) {
  return ui::VStack(ui::HorizontalAlignment::center(), 2,
                    {
                        ui::Text(QString::number(value))
                            .font(ui::Font::system(size, ui::Font::Weight::semibold, ui::Font::Design::rounded)),
                        ui::Text(words).font(ui::Font::caption2()).foregroundStyle(ui::ShapeStyle::secondary()),
                    });
}

// A missing value counts as no use, and so do 59 seconds; 60 is the first that passes.
bool hasMinute(const std::optional<qint64> &seconds) { return seconds && *seconds >= 60; }

}  // namespace

// All arcs start at 0.33 of the radius, leaving the middle for the count. A waking hour reaches
// from 0.40 + 0.52 * 0.08 = 0.44 to 0.92 at intensity 1, so even an idle one stands out past a
// sleeping hour at 0.40. The index is an unchecked position in day.hours, not an hour number.
SundialView::Arc SundialView::arcOf(const ProtoDay &day, int index) {
  const ProtoHour &h = day.hours[index];
  switch (h.kind(day)) {
    case ProtoHour::Kind::future: return {0.33, 0.36, 0.5};
    case ProtoHour::Kind::asleep: return {0.33, 0.40, 1};
    default: return {0.33, 0.40 + 0.52 * std::max(h.intensity(), 0.08), 1};
  }
}

ui::View SundialView::body() const {
  ui::Views layers{ui::Circle().stroke(ui::ShapeStyle::secondary().opacity(0.08), 1).padding(26)};
  for (size_t i = 0; i < day.hours.size(); ++i) {
    const Arc a = arcOf(day, int(i));
    const int n = day.hours[i].hour;
    // Taking 0.6 degrees off both ends leaves a gap of 1.2 degrees between neighbouring hours.
    layers.push_back(RingArc{ui::Angle::degrees(hourAngle(n).degrees() + 0.6), ui::Angle::degrees(hourAngle(n + 1).degrees() - 0.6),
                             a.inner, a.outer}
                         .fill(kindColor(day.hours[i].kind(day)).opacity(a.opacity)));
  }
  layers.push_back(dialTicks());
  layers.push_back(centreCount(day.activeHours(), 34, QStringLiteral("hours awake")));
  return ui::VStack(ui::HorizontalAlignment::center(), std::nullopt,
                    {dialSquare(ui::ZStack(std::move(layers))), kindLegend(dialLegendItems())});
}

// The tests are independent, so one hour can light several rings, where its kind would give it a
// single colour. Walking needs more than 20 steps; the computer ring accepts a minute in either of
// its two counters. The radii leave 0.04 between rings.
std::vector<OrbitsView::Ring> OrbitsView::rings() {
  return {
      {QStringLiteral("walk"), 0.8, 0.9, colorFromHex(u"#F5A623"), [](const ProtoHour &h) { return h.hasData && h.steps > 20; }},
      {QStringLiteral("phone"), 0.66, 0.76, colorFromHex(u"#5A8DEE"),
       [](const ProtoHour &h) { return h.hasData && hasMinute(h.remotePhoneUnlockedSeconds); }},
      {QStringLiteral("computer"), 0.52, 0.62, colorFromHex(u"#EC407A"),
       [](const ProtoHour &h) { return h.hasData && (hasMinute(h.unlockedSeconds) || hasMinute(h.computerUnlockedSeconds)); }},
  };
}

// The legend is coloured by kindColor while rings() holds its own hex values, so a colour changed
// in one place has to be changed in the other.
std::vector<KindLegendItem> OrbitsView::legendItems() {
  using K = ProtoHour::Kind;
  return {{QStringLiteral("Walk"), K::walking}, {QStringLiteral("Phone"), K::phone}, {QStringLiteral("Computer"), K::computer}};
}

// Turns the seconds since the start of the day into a clockwise angle with midnight at the top. At
// 43200 seconds, half a turn less the quarter gives pi / 2, which points straight down.
ui::Angle OrbitsView::handAngle(platform::Date at) {
  const double s = at.timeIntervalSinceReferenceDate() - platform::Calendar::startOfDay(at).timeIntervalSinceReferenceDate();
  return ui::Angle::ofRadians(s / 3600 / 24 * 2 * std::numbers::pi - std::numbers::pi / 2);
}

ui::View OrbitsView::body() const {
  ui::Views face;
  for (const Ring &ring : rings()) {
    // A faint full ring goes under the lit hours, so the track shows even where no hour passes.
    face.push_back(RingArc{ui::Angle::ofRadians(0), ui::Angle::ofRadians(2 * std::numbers::pi), ring.inner, ring.outer}.fill(ring.color.opacity(0.08)));
    for (const ProtoHour &h : day.hours)
      if (ring.test(h))
        face.push_back(RingArc{ui::Angle::degrees(hourAngle(h.hour).degrees() + 1.4), ui::Angle::degrees(hourAngle(h.hour + 1).degrees() - 1.4),
                               ring.inner, ring.outer}
                           .fill(ring.color));
  }
  face.push_back(dialTicks());
  // The total takes in every hour, including those with too few steps to light the walk ring.
  qint64 steps = 0;
  for (const ProtoHour &h : day.hours) steps += h.steps;
  face.push_back(centreCount(steps, 26, QStringLiteral("steps today")));
  // Built outside the closure and captured by it, so a tick doesn't lay out the arcs again.
  const ui::View still = ui::ZStack(std::move(face));
  // The clock ticks every 30 seconds, in which the hand turns an eighth of a degree. The closure
  // reads t as seconds since the reference date, so fixedTime must be such a moment and not a
  // small animation offset.
  ui::View dial = animatedPicture(fixedTime, ui::TimelineSchedule::periodic(platform::Date::now(), 30), [still](double t) {
    const double a = handAngle(platform::Date::fromReferenceSeconds(t)).radians;
    ui::View hand = ui::GeometryReader([a](const ui::GeometryProxy &g) {
                      const QPointF c(g.size().width() / 2, g.size().height() / 2);
                      const double r = std::min(g.size().width(), g.size().height()) / 2;
                      const QPointF u(std::cos(a), std::sin(a));
                      ui::Path line;
                      // The hand starts at 0.42 of the radius to stay clear of the count and ends
                      // at 0.98, crossing all three rings. It takes no hits, so it can't block
                      // what lies beneath.
                      line.move(c + 0.42 * r * u);
                      line.addLine(c + 0.98 * r * u);
                      const QPointF tip = c + 0.98 * r * u;
                      return ui::ZStack({
                          ui::PathShape(line).stroke(ui::ShapeStyle::primary().opacity(0.85),
                                                     ui::StrokeStyle{.lineWidth = 1.5, .cap = ui::LineCap::round}),
                          ui::Circle().fill(ui::ShapeStyle::primary()).frame(5, 5).position(tip.x(), tip.y()),
                      });
                    }).allowsHitTesting(false);
    return ui::ZStack({still, hand});
  });
  return ui::VStack(ui::HorizontalAlignment::center(), std::nullopt, {dialSquare(dial), kindLegend(legendItems())});
}

}  // namespace vantry
