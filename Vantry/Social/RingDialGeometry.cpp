/*
 * Turns a size into the dial's radii and a point into an hour, then applies the drag, tap and
 * drawing rules to such hours. A dragged edge is rounded first and only then spaced from the other
 * edge, round the 24-hour circle. The tap and arc functions compare span ends as plain numbers,
 * without wrapping.
 */
#include "RingDialGeometry.h"

#include <algorithm>
#include <cmath>

namespace vantry {

DialGeometry DialGeometry::forSize(QSizeF size, double edgeInset) {
  DialGeometry g;
  g.center = QPointF(size.width() / 2, size.height() / 2);
  g.radius = std::min(size.height() / 2 - edgeInset, size.width() / 2 - edgeInset);
  g.bandWidth = 0.15 * g.radius;
  g.ringRadius = 0.82 * g.radius;
  // For a radius of 100 the hit ring runs from 66.5 to 97.5; the clamp keeps a radius below about
  // 10.7 from giving a negative inner edge.
  g.hitInner = std::max(g.ringRadius - 0.5 * g.bandWidth - 8, 0.0);
  g.hitOuter = g.ringRadius + 0.5 * g.bandWidth + 8;
  return g;
}

bool DialGeometry::hits(QPointF point) const {
  const double d = std::hypot(point.x() - center.x(), point.y() - center.y());
  return (d <= hitOuter) != (d <= hitInner);
}

double dialHourAtPoint(QPointF point, QPointF center) {
  // The added quarter turn moves zero from the right to the top. The result spans -6 to 18, so the
  // upper left quarter comes out negative: -3 becomes 21 below.
  const double h = (std::atan2(point.y() - center.y(), point.x() - center.x()) + M_PI / 2) / (2 * M_PI) * 24;
  return h < 0 ? h + 24 : h;
}

double keepHourApart(double hour, double anchor, double gap) {
  double d = std::fmod(hour - anchor, 24.0);
  if (d > 12) d -= 24;
  if (d < -12) d += 24;
  // With hour 23.9, anchor 0.1 and gap 0.5, d folds from 23.8 to -0.2, r is -0.4 and the result
  // 23.6.
  const double r = std::abs(d) < gap ? (d >= 0 ? anchor + gap : anchor - gap) : hour;
  const double wrapped = std::fmod(r, 24.0);
  return wrapped < 0 ? wrapped + 24 : wrapped;
}

double fiveMinuteRounded(double hour) { return std::round(hour * 12) / 12; }

SleepGoalEdit draggedBedtime(const SleepGoalEdit &goal, double hour) {
  return {keepHourApart(fiveMinuteRounded(hour), goal.wakeHour, 0.5), goal.wakeHour};
}

SleepGoalEdit draggedWakeTime(const SleepGoalEdit &goal, double hour) {
  return {goal.bedHour, keepHourApart(fiveMinuteRounded(hour), goal.bedHour, 0.5)};
}

std::optional<DialGoalTap> goalTapAtHour(double hour, const HourSpans &ideal, const HourSpans &idealAsleep) {
  const auto within = [hour](const HourSpans &spans) {
    return std::any_of(spans.begin(), spans.end(), [hour](const HourSpan &s) { return s.from <= hour && hour < s.to; });
  };
  if (within(idealAsleep)) return DialGoalTap::sleep;
  if (within(ideal)) return DialGoalTap::awake;
  return std::nullopt;
}

bool isDialTap(double moved, std::optional<platform::Date> pressStart, platform::Date now) {
  return moved <= 10 && (!pressStart || now.timeIntervalSince(*pressStart) <= 0.35);
}

HourSpan capAdjustedArc(const HourSpan &span, double strokeWidth, double ringRadius) {
  // Half the stroke as an angle, in hours: stroke 20 on radius 100 is 0.1 rad, about 0.38 h.
  const double cap = (strokeWidth * 0.5 / std::max(1.0, ringRadius)) / (2 * M_PI) * 24;
  const double a = span.from + cap, b = span.to - cap;
  if (a < b) return {a, b};
  return {span.to - 0.001, span.to};
}

HourSpans awakeSpansUpToNow(const HourSpans &awake, std::optional<double> nowHour) {
  if (!nowHour) return awake;
  HourSpans out;
  // A span that lies wholly ahead of now is not drawn at all.
  for (const HourSpan &s : awake)
    if (s.from < *nowHour) out.push_back({s.from, std::min(s.to, *nowHour)});
  return out;
}

}  // namespace vantry
