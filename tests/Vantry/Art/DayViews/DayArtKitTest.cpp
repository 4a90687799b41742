// The day pictures' shared pieces: the hour label, the annular sector's
// geometry, the fixed jitter, the legend's order and the kinds' colours.
#include "Art/DayViews/DayArtKit.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vantry;
using namespace vantry::dayart;

namespace day_art_kit_test {

// Checks the shared drawing pieces against values worked out by hand. Labels, jitter and colours
// are compared with tables; the sector shapes are probed with points that must lie inside or
// outside; the legend is laid out in a harness and judged by where its words end up. The probe
// points are made from a radius and an angle in degrees, with y growing downwards as on screen, so
// -45 points to the upper right and 45 to the lower right.
QPointF polar(QPointF c, double r, double degrees) {
  const double a = degrees * M_PI / 180;
  return {c.x() + r * std::cos(a), c.y() + r * std::sin(a)};
}

TEST(DayArtKit, HourLabels) {
  // Midnight and noon are the special cases: both read 12, set apart only by the letter. From 13
  // on, 12 is taken off, so 17 becomes 5p.
  const std::vector<std::pair<int, QString>> cases = {{0, "12a"}, {1, "1a"},  {5, "5a"},  {11, "11a"},
                                                      {12, "12p"}, {13, "1p"}, {17, "5p"}, {23, "11p"}};
  for (const auto &[hour, label] : cases) EXPECT_EQ(hourLabel(hour), label) << hour;
}

TEST(DayArtKit, SectorInAWideRectangle) {
  const QRectF rect(10, 20, 200, 100);  // unit 50 around (110, 70)
  const QPointF c(110, 70);
  // The unit is half the shorter side, so a full circle of radius 1 spans x from 60 to 160 and
  // stays round instead of filling the width of 200.
  const ui::Path ring = DayArc(ui::Angle::degrees(0), ui::Angle::degrees(360), 0, 1).path(rect);
  const QRectF box = ring.boundingRect();
  EXPECT_NEAR(box.left(), 60, 0.01);
  EXPECT_NEAR(box.top(), 20, 0.01);
  EXPECT_NEAR(box.width(), 100, 0.01);
  EXPECT_NEAR(box.height(), 100, 0.01);

  // From 12 to 3 o'clock runs clockwise on screen: the upper right quarter.
  const ui::Path quarter = RingArc(ui::Angle::degrees(-90), ui::Angle::degrees(0), 0.4, 0.8).path(rect);
  // Radii are fractions of the unit: 0.4 and 0.8 of 50 put the band between 20 and 40. A probe at
  // 30 is in its middle, 10 and 45 lie on either side.
  EXPECT_TRUE(quarter.contains(polar(c, 30, -45)));
  EXPECT_FALSE(quarter.contains(polar(c, 30, 45)));
  EXPECT_FALSE(quarter.contains(polar(c, 10, -45)));  // inside the inner radius
  EXPECT_FALSE(quarter.contains(polar(c, 45, -45)));  // beyond the outer one

  // Outer below inner still closes the band between the two radii.
  const ui::Path band = ArcSeg(ui::Angle::degrees(-90), ui::Angle::degrees(0), 0.8, 0.4).path(rect);
  // Swapping the radii has to give the same band from 20 to 40.
  EXPECT_TRUE(band.contains(polar(c, 30, -45)));
  EXPECT_FALSE(band.contains(polar(c, 10, -45)));

  // A pie slice reaches the centre.
  EXPECT_TRUE(BArc(ui::Angle::degrees(0), ui::Angle::degrees(90), 0, 1).path(rect).contains(polar(c, 2, 45)));
}

TEST(DayArtKit, JitterIsFixedPerHour) {
  // The values follow (hour * 7919 + seed) % 97 with a seed of 0: hour 1 gives 62, hour 2 gives
  // 124 - 97 = 27. The pictures depend on these offsets, so they must not change from run to run.
  const std::vector<int> expected = {0,  62, 27, 89, 54, 19, 81, 46, 11, 73, 38, 3,
                                     65, 30, 92, 57, 22, 84, 49, 14, 76, 41, 6,  68};
  for (int h = 0; h < 24; ++h) EXPECT_EQ(hourJitter(h), expected[size_t(h)]) << h;
  EXPECT_EQ(hourJitter(0, 523645), 523645 % 97);
  EXPECT_EQ(hourJitter(5, 733103), (5 * 7919 + 733103) % 97);
  // In C++ the remainder takes the sign of the dividend, so -7919 % 97 is -62; adding 97 brings it
  // back into range as 35.
  EXPECT_EQ(hourJitter(-1), 97 - 7919 % 97);  // never negative
}

TEST(DayArtKit, LegendReadsAwakeWalkedDevice) {
  // The legend comes as loose pieces, so it needs a stack to be laid out in. Only the order from
  // left to right is checked, not the distances.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 14.0, binaryLegend()), {400, 100});
  const double awake = h.findText("Awake").frame().x(), walked = h.findText("Walked").frame().x(),
               device = h.findText("Device").frame().x();
  EXPECT_LT(awake, walked);
  EXPECT_LT(walked, device);
}

TEST(DayArtKit, KindColours) {
  using K = ProtoHour::Kind;
  const std::vector<std::pair<K, ui::Color::Rgba>> cases = {
      {K::habit, {0xAB / 255., 0x47 / 255., 0xBC / 255.}},  {K::phone, {0x5A / 255., 0x8D / 255., 0xEE / 255.}},
      {K::computer, {0xEC / 255., 0x40 / 255., 0x7A / 255.}}, {K::walking, {0xF5 / 255., 0xA6 / 255., 0x23 / 255.}},
      {K::background, {0x26 / 255., 0xA6 / 255., 0x9A / 255.}}, {K::quiet, {0xB0 / 255., 0xBE / 255., 0xC5 / 255.}},
      {K::asleep, {0x4A / 255., 0x0E / 255., 0x5C / 255.}},    {K::future, {0xE5 / 255., 0xE5 / 255., 0xEA / 255.}},
  };
  for (const auto &[kind, rgba] : cases) {
    const ui::Color::Rgba got = kindColor(kind).components();
    // Components run from 0 to 1, hence the tables' division by 255; the tolerance absorbs
    // rounding.
    EXPECT_NEAR(got.r, rgba.r, 1e-6) << int(kind);
    EXPECT_NEAR(got.g, rgba.g, 1e-6) << int(kind);
    EXPECT_NEAR(got.b, rgba.b, 1e-6) << int(kind);
  }
  // The addresses are compared, so an equal colour held in a second object would fail.
  EXPECT_EQ(&kindColor(K::walking), &walkedOrange());  // one colour, not two alike
}

}  // namespace day_art_kit_test
