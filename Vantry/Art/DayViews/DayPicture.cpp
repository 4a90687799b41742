/*
 * Wraps the kit's timeline and caption stack for pictures that need their size, and supplies hour
 * labels, lanes and cached drawing. For an animated picture the timeline is outermost: each tick
 * fixes t, then a size reader or canvas calls the picture's function with both. For a still part,
 * dayStillKey condenses the day into a number and drawKept uses it to find or paint the image.
 */
#include "DayPicture.h"

#include <cmath>

#include "Art/SceneKit/ArtMath.h"
#include "platform/core/Calendar.h"
#include "platform/ui/GeometryReader.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Stack.h"

namespace vantry::dayviews {

ui::View captioned(ui::View picture, const QString &caption) {
  return dayart::dayPictureBody(std::move(picture), std::nullopt, caption);
}

ui::View sizedPicture(std::function<ui::View(QSizeF size)> frame) {
  return ui::GeometryReader(
      [frame = std::move(frame)](const ui::GeometryProxy &g) { return frame(g.size()); });
}

ui::View animatedPicture(std::optional<double> fixedTime,
                         std::function<ui::View(QSizeF size, double t)> frame) {
  // The callback is captured by value at each level because the views call it after this function
  // has returned.
  return dayart::animatedPicture(fixedTime, [frame = std::move(frame)](double t) {
    return sizedPicture([frame, t](QSizeF size) { return frame(size, t); });
  });
}

ui::View animatedCanvas(std::optional<double> fixedTime,
                        std::function<void(ui::GraphicsContext &g, QSizeF size, double t)> draw) {
  return dayart::animatedPicture(fixedTime, [draw = std::move(draw)](double t) {
    return ui::View(ui::Canvas([draw, t](ui::GraphicsContext &g, QSizeF size) { draw(g, size, t); }));
  });
}

double secondsIntoDay(platform::Date now) {
  return now.timeIntervalSince(platform::Calendar::startOfDay(now));
}

ui::Text hourText(int hour, double size) { return hourText(hour, size, ui::ShapeStyle::tertiary()); }

ui::Text hourText(int hour, double size, const ui::ShapeStyle &style) {
  return ui::Text(dayart::hourLabel(hour))
      .font(ui::Font::system(size, ui::Font::Weight::regular, ui::Font::Design::rounded))
      .foregroundStyle(style);
}

ui::View quarterHourRow() {
  return ui::HStack({hourText(0, 9), ui::Spacer(), hourText(6, 9), ui::Spacer(), hourText(12, 9),
                     ui::Spacer(), hourText(18, 9)});
}

ui::Color kindColorIn(const ProtoHour &hour, const ProtoDay &day) {
  return dayart::kindColor(hour.kind(day));
}

// Only hour, kind, activity and intensity enter the key. A still part that draws anything else,
// such as step counts, must work that into `picture`, or a changed day could show the old image.
std::uint64_t dayStillKey(std::uint64_t picture, const ProtoDay &day) {
  std::uint64_t key = picture;
  for (const ProtoHour &h : day.hours) {
    // Activity takes bit 0, the kind the bits from 1 and the hour those from 8, so they stay apart
    // while the kind is below 128. Hour 9, kind value 3, active: 2304 + 6 + 1 = 2311.
    key = ui::mixHash(key,
                      std::uint64_t(h.hour) << 8 | std::uint64_t(h.kind(day)) << 1 | (h.isActive() ? 1 : 0));
    // Rounding to millionths makes the fraction an integer to hash: 0.5 becomes 500000.
    key = ui::mixHash(key, std::uint64_t(std::llround(h.intensity() * 1e6)));
  }
  return key;
}

void drawKept(ui::GraphicsContext &g, std::uint64_t key, const QRectF &rect,
              const std::function<void(ui::GraphicsContext &)> &paint) {
  // An area without width or height, as may occur during layout, asks for no image.
  if (rect.width() <= 0 || rect.height() <= 0) return;
  const double scale = art::canvasScale(g);
  art::drawStill(g, art::stillImage(key, rect.size(), scale, g.environment(), paint), scale, rect);
}

// The pointers lead into day.hours, so the day must outlive the result and its hours must not be
// changed in number meanwhile; never pass a temporary.
std::vector<const ProtoHour *> litHours(const ProtoDay &day) {
  std::vector<const ProtoHour *> out;
  for (const ProtoHour &h : day.hours)
    if (h.hasData && h.isActive()) out.push_back(&h);
  return out;
}

namespace {
bool atLeastAMinute(const std::optional<qint64> &seconds) { return seconds && *seconds >= 60; }
}  // namespace

// Built on the first call and shared afterwards. The tests must stay lambdas without captures,
// since ActivityLane holds a plain function pointer. Walk needs more than 20 steps: 20 fails, 21
// passes. Habit asks only for a recording, not for hasData.
const std::vector<ActivityLane> &activityLanes() {
  static const std::vector<ActivityLane> lanes = {
      {QStringLiteral("Walk"), dayart::walkedOrange(),
       [](const ProtoHour &h) { return h.hasData && h.steps > 20; }},
      {QStringLiteral("Phone"), dayart::deviceBlue(),
       [](const ProtoHour &h) { return h.hasData && atLeastAMinute(h.remotePhoneUnlockedSeconds); }},
      {QStringLiteral("Computer"), dayart::kindColor(ProtoHour::Kind::computer),
       [](const ProtoHour &h) {
         return h.hasData && (atLeastAMinute(h.unlockedSeconds) || atLeastAMinute(h.computerUnlockedSeconds));
       }},
      {QStringLiteral("Habit"), dayart::kindColor(ProtoHour::Kind::habit),
       [](const ProtoHour &h) { return !h.recordings.empty(); }},
  };
  return lanes;
}

}  // namespace vantry::dayviews
