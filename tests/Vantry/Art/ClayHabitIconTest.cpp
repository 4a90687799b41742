// The clay habit icon: which still stands for a habit and when it is done, the
// water column inside its square, the pictures at the sizes the screens use,
// and a kept view redrawing when its still lands.
#include "Art/ClayHabitIcon.h"
#include "Art/ClayStillStore.h"
#include "Art/HabitObjectKindColor.h"
#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ClayStills.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include <gtest/gtest.h>

using namespace vantry;
using K = HabitObjectKind;

namespace {

ClayHabitIcon icon(K kind, double fraction, std::optional<double> off = std::nullopt) {
  return ClayHabitIcon{{}, kind, fraction, off, habitObjectKindColor(kind), false};
}

}  // namespace

TEST(ClayHabitIcon, StillAndDoneStateByKindFractionAndOffTime) {
  struct Row {
    K kind;
    double fraction;
    std::optional<double> off;
    const char *still;  // nullptr: the drawn icon
    bool done;
  };
  const std::vector<Row> rows = {
      {K::walk, 0.5, {}, "ClayWalkComplete", true},
      {K::walk, 0.49, {}, "ClayWalkIncomplete", false},
      {K::mealPrep, 0.5, {}, "ClayMealPrepComplete", true},
      {K::water, 0.89, {}, "ClayWaterIncomplete", false},
      {K::water, 0.9, {}, "ClayWaterComplete", false},  // the complete still, not yet done
      {K::water, 1.0, {}, "ClayWaterComplete", true},
      {K::techUse, 0.5, {}, "ClayTechUseComplete", true},  // no off time: by fraction
      {K::techUse, 0.2, {}, "ClayTechUseIncomplete", false},
      {K::techUse, 0.0, -5.0, "ClayTechUseComplete", true},
      {K::techUse, 0.0, 59.0, "ClayTechUseComplete", true},
      {K::techUse, 1.0, 60.0, "ClayTechUseNearComplete", false},  // the off time wins over the fraction
      {K::techUse, 0.0, 900.0, "ClayTechUseNearComplete", false},
      {K::techUse, 0.0, 901.0, "ClayTechUseDamaged", false},
      {K::techUse, 0.0, 3600.0, "ClayTechUseDamaged", false},
      {K::techUse, 0.0, 3601.0, "ClayTechUseIncomplete", false},
      {K::other, 0.5, {}, nullptr, true},
      {K::other, 0.1, {}, nullptr, false},
  };
  for (const Row &row : rows) {
    const ClayHabitIcon i = icon(row.kind, row.fraction, row.off);
    SCOPED_TRACE(HabitObjectKinds::rawValue(row.kind).toStdString() + " " + std::to_string(row.fraction));
    EXPECT_EQ(i.assetName(), row.still ? std::optional<QString>(QString::fromLatin1(row.still)) : std::nullopt);
    EXPECT_EQ(ClayHabitIcon::assetName(row.kind, row.off, row.fraction), i.assetName());
    EXPECT_EQ(i.isDone(), row.done);
  }
}

TEST(ClayHabitIcon, PicturesAtTheScreensSizesDoneAndNot) {
  ASSERT_TRUE(vantry_test::loadAllClayStills());
  struct Sample {
    ClayHabitIcon icon;
    const char *label;
  };
  const std::vector<Sample> samples = {
      {icon(K::walk, 1), "walk done"},         {icon(K::walk, 0), "walk"},
      {icon(K::sleep, 1), "sleep done"},       {icon(K::water, 0.95), "water 95%"},
      {icon(K::water, 0.3), "water 30%"},      {icon(K::techUse, 0, 600), "10 min off"},
      {icon(K::techUse, 0, 7200), "2 h off"},  {icon(K::mindfulness, 0.2), "mindfulness"},
  };
  ui::Views rows;
  for (double side : {44.0, 58.0, 104.0, 120.0}) {
    ui::Views row;
    for (const Sample &s : samples) row.push_back(ui::View(s.icon).frame(side, side).frame(120, side + 8));
    rows.push_back(ui::HStack(ui::VerticalAlignment::center(), 4.0, std::move(row)));
  }
  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 6.0, std::move(rows))
                             .padding(12)
                             .background(ui::View(paperPage())),
                         {1010, 400});
  h.update();
  EXPECT_TRUE(matchesReference(h, "clay-icons"));
}

TEST(ClayHabitIcon, TheWaterColumnStaysInTheCentredSquare) {
  ClayStillStore::resetSharedForTesting({});  // no stills: only the water shows
  const auto waterAt = [](double fraction, QSizeF size) {
    ui::testing::Harness h(ui::View(icon(K::water, fraction)).background(ui::View(ui::Color::white())), size);
    h.update();
    return h.render(1);
  };
  // The column spans 0.456–0.542 of the square's side across and 0.258–0.712 down.
  const QImage wide = waterAt(1.0, {200, 100});
  const auto isWater = [](QRgb p) { return qBlue(p) > qRed(p) + 40; };
  EXPECT_TRUE(isWater(wide.pixel(50 + 50, 60))) << "the column's middle, in the square centred across";
  EXPECT_FALSE(isWater(wide.pixel(50 + 40, 60))) << "left of the column";
  EXPECT_FALSE(isWater(wide.pixel(100, 20))) << "above the full column";
  const QImage empty = waterAt(0.0, {100, 100});
  const QImage sliver = waterAt(0.01, {100, 100});  // 0.454 points high: drawn as nothing
  for (const QImage &img : {empty, sliver}) EXPECT_FALSE(isWater(img.pixel(50, 70)));
  const QImage over = waterAt(1.7, {100, 100});
  EXPECT_TRUE(isWater(over.pixel(50, 27))) << "above 1 the column is full";
  EXPECT_FALSE(isWater(over.pixel(50, 24)));
  ClayStillStore::resetSharedForTesting();
}

// Under the surface line (white at 0.55, max(0.006 s, 0.75) high) the band
// fades from white at 0.22 to clear over min(0.045 s, h): it starts where the
// line ends, and the water under it is the water's own.
TEST(ClayHabitIcon, TheHighlightBandStartsBelowTheSurfaceLine) {
  struct Case {
    double side;   // the square, in points
    double scale;  // pixels per point
  };
  for (const Case c : {Case{40, 10}, Case{300, 2}}) {
    SCOPED_TRACE(c.side);
    // Pure blue water over black: what is red in the column is the white above it.
    ui::testing::Harness h(ui::View(ClayWaterLevel{{}, 1.0, ui::Color(0, 0, 1), false})
                               .background(ui::View(ui::Color::black())),
                           {c.side, c.side});
    h.update();
    const QImage img = h.render(c.scale);
    const int x = int(0.499 * c.side * c.scale);
    const auto whiteAtRow = [&](int y) { return qRed(img.pixel(x, y)) / 255.0; };
    int lineRow = 0;  // the surface line's first row: the water's top
    while (lineRow < img.height() && whiteAtRow(lineRow) < 0.5) ++lineRow;
    ASSERT_LT(lineRow, img.height());
    EXPECT_NEAR(lineRow / c.scale, 0.258 * c.side, 1) << "the full column's top";
    const double line = std::max(0.006 * c.side, 0.75), band = 0.045 * c.side;
    const auto whiteAt = [&](double below) { return whiteAtRow(lineRow + int(below * c.scale)); };  // points under the top
    EXPECT_NEAR(whiteAt(0.5 * line), 0.55, 0.03) << "the surface line";
    for (const double at : {0.1, 0.5, 0.8})
      EXPECT_NEAR(whiteAt(line + at * band), 0.22 * (1 - at), 0.02) << at << " of the band";
    EXPECT_LT(whiteAt(line + band + 0.3), 0.01) << "under the band";
  }
}

namespace {

// A parent that keeps its subtree whenever its inputs are the same, as the home grid's cells do.
struct KeptIcon : ui::Component<KeptIcon> {
  int same = 0;
  bool sameInputs(const KeptIcon &last) const { return same == last.same; }
  ui::View body() const { return ui::View(icon(K::reading, 1)).frame(120, 120); }
};

}  // namespace

TEST(ClayHabitIcon, AKeptViewRedrawsWhenItsStillLands) {
  ClayStillStore::resetSharedForTesting();
  std::optional<ClayStillStore::PoolHold> hold(std::in_place);
  ui::testing::Harness h(KeptIcon{}, {120, 120});
  h.update();
  const QImage before = h.render(1);
  EXPECT_TRUE(ClayStillStore::shared().isInFlight(QStringLiteral("ClayReadingComplete")))
      << "the icon asks for its still when it appears";
  const auto kept = h.host().keptSubtreeCount();
  h.update();
  hold.reset();
  ASSERT_TRUE(vantry_test::runUntil(
      [] { return ClayStillStore::shared().isSettled({QStringLiteral("ClayReadingComplete")}); }));
  h.update();
  EXPECT_NE(h.render(1), before) << "the still replaced the empty area";
  EXPECT_GE(h.host().keptSubtreeCount(), kept);
  ClayStillStore::resetSharedForTesting();
}
