// The ring dial's geometry and gesture math: hour 0 at the top, hours growing
// clockwise, 24 to a turn; an hour h lies at h / 24 × 2π − π/2 from the x axis
// (y grows downwards). Pure functions over values.
#pragma once

#include "Health/DayActivitySpans.h"

#include "platform/core/Date.h"

#include <QPointF>
#include <QSizeF>

#include <optional>

namespace vantry {

// What a tap on the dial's goal hit: the awake window or the sleep window.
enum class DialGoalTap { awake, sleep };

// A sleep goal while its edges are dragged (hours of the day, 0 to 24).
struct SleepGoalEdit {
  double bedHour = 0;
  double wakeHour = 0;
  bool operator==(const SleepGoalEdit &) const = default;
};

struct DialGeometry {
  QPointF center;
  double radius = 0;       // R
  double bandWidth = 0;    // w = 0.15 R
  double ringRadius = 0;   // r = 0.82 R: track, band, arcs, label and handles
  double hitInner = 0;     // the ring that starts gestures: 8 points beyond the band
  double hitOuter = 0;

  static DialGeometry forSize(QSizeF size, double edgeInset);
  // Even-odd between the two hit radii.
  bool hits(QPointF point) const;
};

// The hour at a point, in 0 up to 24.
double dialHourAtPoint(QPointF point, QPointF center);
// `hour`, pushed to `gap` hours from `anchor` (either way round the clock) when nearer.
double keepHourApart(double hour, double anchor, double gap);
// To the nearest five minutes, halves away from zero.
double fiveMinuteRounded(double hour);
// A dragged handle's new goal: its edge in five-minute steps, half an hour from the other.
SleepGoalEdit draggedBedtime(const SleepGoalEdit &goal, double hour);
SleepGoalEdit draggedWakeTime(const SleepGoalEdit &goal, double hour);

// Sleep first, then awake; none outside both.
std::optional<DialGoalTap> goalTapAtHour(double hour, const HourSpans &ideal, const HourSpans &idealAsleep);
// A press is a tap when it moved at most 10 points and lasted at most 0.35 s
// (or its start was never recorded).
bool isDialTap(double moved, std::optional<platform::Date> pressStart, platform::Date now);

// The arc (in hours) that, with round caps of the stroke, paints exactly the
// span; a span shorter than its caps is a dot ending at the span's end.
HourSpan capAdjustedArc(const HourSpan &span, double strokeWidth, double ringRadius);
// Awake spans cut at the present on the shown day (`nowHour` when it is today);
// those wholly after it are left out.
HourSpans awakeSpansUpToNow(const HourSpans &awake, std::optional<double> nowHour);

}  // namespace vantry
