// The first yes/no pictures probed where their Parts put things: each hour's
// moon and dots on its clock angle, the satellites' rings only for elapsed
// hours, the tiny world's sun at the time of day, the vials' cork and liquid,
// and the aquarium and vine leaving hours that have not begun out.
#include "Art/DayViews/AquariumVineViews.h"
#include "Art/DayViews/TinyWorldMoonletsSatellitesViews.h"
#include "Art/DayViews/VialsLavaLampViews.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;

namespace binary_day_pictures_test {

// Hour 0 has not begun yet carries both flags; 6 is awake and walked; 12 has
// passed asleep; 18 is awake with a screen on.
BinaryDay probeDay() {
  BinaryDay day;
  for (int h = 0; h < 24; ++h) day.hours.push_back({.hour = h, .elapsed = h > 0 && h < 20});
  day.hours[0].walked = day.hours[0].device = true;
  day.hours[6].awake = day.hours[6].walked = true;
  day.hours[18].awake = day.hours[18].device = true;
  return day;
}

struct Probe {
  QImage image;
  QRectF picture;
  QColor at(QPointF p) const { return image.pixelColor(int(std::floor(p.x())), int(std::floor(p.y()))); }
};

Probe render(ui::View view, QSizeF size = {400, 460}) {
  ui::testing::Harness h(std::move(view), size);
  h.update();
  return {h.render(1), h.find(QStringLiteral("day-picture")).frame()};
}

// Hour h in the middle of its fifteen degrees, clockwise from straight up.
QPointF onHour(QPointF c, double r, int hour) {
  const double a = ((hour + 0.5) / 24 * 360 - 90) * M_PI / 180;
  return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)};
}

bool near(const QColor &got, const char *hex, int slack = 24) {
  const QColor want(QString::fromLatin1(hex));
  return std::abs(got.red() - want.red()) <= slack && std::abs(got.green() - want.green()) <= slack &&
         std::abs(got.blue() - want.blue()) <= slack;
}

TEST(BinaryDayPictures, MoonletsAndTheirDotsSitOnTheHoursAngle) {
  const Probe p = render(BMoonletsView{{}, probeDay()});
  const QPointF c = p.picture.center();
  const double R = 0.36 * std::min(p.picture.width(), p.picture.height());
  EXPECT_TRUE(near(p.at(onHour(c, R, 6)), "#F4E9C8")) << "lit moon";
  EXPECT_TRUE(near(p.at(onHour(c, R, 12)), "#3A3F52")) << "dark moon";
  EXPECT_FALSE(near(p.at(onHour(c, R, 22)), "#3A3F52")) << "an hour not begun is only an outline";
  // Flags of an hour that has not begun still put their dots out.
  EXPECT_TRUE(near(p.at(onHour(c, R + 15, 0)), "#F5A623"));
  EXPECT_TRUE(near(p.at(onHour(c, R + 24, 0)), "#5A8DEE"));
  EXPECT_TRUE(near(p.at(onHour(c, R + 15, 6)), "#F5A623"));
  EXPECT_FALSE(near(p.at(onHour(c, R + 24, 6)), "#5A8DEE"));
}

TEST(BinaryDayPictures, SatellitesDotOnlyElapsedHours) {
  const Probe p = render(BSatellitesView{{}, probeDay()});
  const QPointF c = p.picture.center();
  const double side = std::min(p.picture.width(), p.picture.height()) - 52;  // inside the padding
  const auto ring = [side](double fraction) { return side * 0.5 * fraction; };
  EXPECT_TRUE(near(p.at(onHour(c, ring(0.52), 6)), "#7BC47F"));
  EXPECT_TRUE(near(p.at(onHour(c, ring(0.72), 6)), "#F5A623"));
  EXPECT_TRUE(near(p.at(onHour(c, ring(0.92), 18)), "#5A8DEE"));
  EXPECT_FALSE(near(p.at(onHour(c, ring(0.72), 0)), "#F5A623")) << "hour 0 has not begun";
  EXPECT_FALSE(near(p.at(onHour(c, ring(0.92), 0)), "#5A8DEE"));
  EXPECT_FALSE(near(p.at(onHour(c, ring(0.52), 12)), "#7BC47F"));
}

TEST(BinaryDayPictures, TheSunStandsAtTheTimeOfDay) {
  struct Case {
    double hours;
    QPointF direction;  // from the planet's centre
  };
  const platform::Date midnight = platform::Date::fromUnixSeconds(1715731200);  // UTC, as tests run
  for (const Case &c : {Case{0, {0, -1}}, Case{6, {1, 0}}, Case{12, {0, 1}}}) {
    const Probe p = render(BTinyWorldView{{}, BinaryDay{}, midnight.addingTimeInterval(c.hours * 3600)});
    const QPointF centre = p.picture.center() + QPointF(0, 8);
    EXPECT_TRUE(near(p.at(centre + 154 * c.direction), "#FFCC00", 80)) << c.hours;
    EXPECT_FALSE(near(p.at(centre - 154 * c.direction), "#FFCC00", 80)) << c.hours;
  }
}

TEST(BinaryDayPictures, VialsFillAwakeHoursAndCorkTheRest) {
  ui::testing::Harness h(BVialsView{{}, probeDay(), 0.0}, {400, 600});
  h.update();
  const QImage image = h.render(1);
  // Each hour's label names its vial: the vial stands 4 points above it.
  const auto vialOf = [&h](const char *label) {
    const QRectF text = h.findText(QString::fromLatin1(label)).frame();
    return QRectF(text.center().x() - 10, text.top() - 44, 20, 40);
  };
  const auto pixel = [&image](QPointF q) { return image.pixelColor(int(q.x()), int(q.y())); };
  const QRectF awake = vialOf("6a"), asleep = vialOf("12p"), ahead = vialOf("10p");
  EXPECT_TRUE(near(pixel({awake.center().x() + 6, awake.bottom() - 4}), "#7BC47F", 70)) << "liquid";
  EXPECT_TRUE(near(pixel({asleep.center().x(), asleep.top() + 1}), "#B08968", 30)) << "cork";
  EXPECT_FALSE(near(pixel({ahead.center().x(), ahead.top() + 1}), "#B08968", 30)) << "no cork before the hour";
  EXPECT_FALSE(near(pixel({asleep.center().x() + 6, asleep.bottom() - 4}), "#7BC47F", 70));
}

TEST(BinaryDayPictures, HoursNotBegunLeaveTheTankAndTheVineAlone) {
  BinaryDay ahead = probeDay();
  for (BinaryDay::Hour &h : ahead.hours) h.elapsed = false;
  BinaryDay none = ahead;
  for (BinaryDay::Hour &h : none.hours) h.walked = h.device = h.awake = false;
  const Probe tank = render(BAquariumView{{}, ahead, 0.0}), emptyTank = render(BAquariumView{{}, none, 0.0});
  EXPECT_EQ(tank.image, emptyTank.image) << "flags of hours not begun add nothing to the tank";
  // The vine's awake hours still carry their leaves, without a stem segment.
  const Probe vine = render(BVineView{{}, ahead, 0.0}), bare = render(BVineView{{}, none, 0.0});
  EXPECT_NE(vine.image, bare.image);
}

}  // namespace binary_day_pictures_test
