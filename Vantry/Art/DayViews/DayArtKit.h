// The pieces the day pictures share: the yes/no palette, the kinds' colours,
// the short hour label, the legend entry, the caption stack every picture
// sits in, the annular sector of rings and dials, the fixed per-hour jitter,
// and the timeline of animated pages. Glows come from the art's glow
// sprites (ArtMath.h: art::drawGlow), symbols from the platform's symbol table
// (ui::Image::system).
#pragma once

#include "Art/BinaryDay.h"
#include "Art/ProtoDay.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/Path.h"
#include "platform/ui/Shape.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>

namespace vantry::dayart {

// The yes/no pictures' palette, each made once.
const ui::Color &awakeGreen();    // 7BC47F
const ui::Color &nightPurple();   // 4A0E5C
const ui::Color &walkedOrange();  // F5A623
const ui::Color &deviceBlue();    // 5A8DEE
const ui::Color &trackGrey();     // E5E5EA

// Leaves and seaweed of the yes/no pictures.
const ui::Color &leafGreen();  // 3E7A44

// The fixed colour of each kind of hour.
const ui::Color &kindColor(ProtoHour::Kind kind);

// "12a", "5a", "12p", "5p" … for hours 0–23.
QString hourLabel(int hour);

// The fixed per-hour scatter: (hour × 7919 + offset) mod 97, in 0...96, the
// same on every day.
int hourJitter(int hour, long long offset = 0);

// A coloured dot and a label in caption 2, secondary.
ui::View legendEntry(const ui::Color &color, const QString &label);
// Awake, Walked, Device (no container: the caller's row holds them).
ui::Views binaryLegend();
// Entries in a centred row, `spacing` apart, with `topPadding` above.
ui::View legendRow(ui::Views entries, double spacing, double topPadding);

// The body of a day picture: the picture taking the room the page leaves,
// then the optional legend row, then the optional caption (caption 2,
// secondary, 6 points above), all centred 4 apart. The picture's area is
// "day-picture" to tests.
ui::View dayPictureBody(ui::View picture, std::optional<ui::View> legend, std::optional<QString> caption);

// The annular sector between two radii (fractions of half the rectangle's
// shorter side, around its middle) from `start` to `end`, clockwise on
// screen. inner 0 is a pie slice; outer below inner still closes a band.
struct DayArc : ui::ShapeOf<DayArc> {
  ui::Angle start;
  ui::Angle end;
  double inner = 0;
  double outer = 1;
  DayArc() = default;
  DayArc(ui::Angle start, ui::Angle end, double inner, double outer)
      : start(start), end(end), inner(inner), outer(outer) {}
  ui::Path path(const QRectF &rect) const override;
};
using BArc = DayArc;
using RingArc = DayArc;
using ArcSeg = DayArc;

// Paths for canvases: a circle of `diameter` around `centre`; a capsule
// filling `rect` (round ends on its shorter side).
ui::Path circlePath(QPointF centre, double diameter);
ui::Path capsulePath(const QRectF &rect);

// The same sector around `centre` with absolute radii, for canvases.
ui::Path annularSector(QPointF centre, double innerRadius, double outerRadius, ui::Angle start, ui::Angle end);

// An animated picture: redrawn on `schedule` with t, the timeline's seconds
// since 1 January 2001 00:00 UTC, as the phase of every motion; with a fixed
// t (stills for tests and the bench) drawn once at that t, no timeline.
ui::View animatedPicture(std::optional<double> fixedTime, const ui::TimelineSchedule &schedule,
                         std::function<ui::View(double t)> picture);
// The same on every display frame.
ui::View animatedPicture(std::optional<double> fixedTime, std::function<ui::View(double t)> picture);

}  // namespace vantry::dayart
