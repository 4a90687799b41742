// What the proto-day pictures share beyond the kit: the picture read at its
// size (redrawn every frame for the animated ones), the present moment as
// seconds into its day, the small hour labels, an hour's colour as its kind
// within the day, the active hours with data, and the activity lanes.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Art/DayViews/DayArtKit.h"
#include "Art/ProtoDay.h"
#include "platform/core/Date.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace vantry::dayviews {

// The picture taking the page's space, its caption line below.
ui::View captioned(ui::View picture, const QString &caption);

// A picture built from the size it is given.
ui::View sizedPicture(std::function<ui::View(QSizeF size)> frame);
// The same redrawn every display frame with t, the timeline's seconds since
// the reference date (once at `fixedTime` when given).
ui::View animatedPicture(std::optional<double> fixedTime,
                         std::function<ui::View(QSizeF size, double t)> frame);
// A canvas redrawn every display frame.
ui::View animatedCanvas(std::optional<double> fixedTime,
                        std::function<void(ui::GraphicsContext &g, QSizeF size, double t)> draw);

// Seconds from the start of its day to `now`.
double secondsIntoDay(platform::Date now);

// The hour label in the rounded system font at `size`, tertiary style (or `style`).
ui::Text hourText(int hour, double size);
ui::Text hourText(int hour, double size, const ui::ShapeStyle &style);
// The labels of 0, 6, 12 and 18 in a row across the width, each followed by a
// flexible space but the last, which ends at the right edge.
ui::View quarterHourRow();

// The hour's kind within its day and that kind's colour.
ui::Color kindColorIn(const ProtoHour &hour, const ProtoDay &day);

// The key of a picture's still part for a day: `picture` names the part, the
// hours' kinds, activity and fullness the day.
std::uint64_t dayStillKey(std::uint64_t picture, const ProtoDay &day);
// Draws `paint` once per (key, size, display scale) into a kept image and
// copies it into `rect` of the canvas.
void drawKept(ui::GraphicsContext &g, std::uint64_t key, const QRectF &rect,
              const std::function<void(ui::GraphicsContext &)> &paint);

// The day's hours that have data and are active, in hour order: the points of
// the fireflies, the radar and the constellation.
std::vector<const ProtoHour *> litHours(const ProtoDay &day);

// A lane of the metro and the piano roll: an hour counts when the test holds.
struct ActivityLane {
  QString name;
  ui::Color color;
  bool (*test)(const ProtoHour &);
};
// Walk, Phone, Computer, Habit (the metro draws the first three).
const std::vector<ActivityLane> &activityLanes();

}  // namespace vantry::dayviews
