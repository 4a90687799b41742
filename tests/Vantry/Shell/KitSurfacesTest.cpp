// The kit's small surfaces: the unread badge, the grain overlay and the launch splash.
#include "Shell/LaunchSplashView.h"
#include "Kit/VTGrainOverlay.h"
#include "Kit/VTPalette.h"
#include "Kit/UnreadCountBadge.h"

#include "platform/ui/Color.h"
#include "platform/ui/InputModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace kit_surfaces_test {
using namespace vantry;

TEST(UnreadCountBadge, CapsAt99AndPadsTwoDigits) {
  struct Row {
    const char *name;
    long long count;
    QString text;
  };
  const std::vector<Row> rows = {{"one", 1, "1"}, {"nine", 9, "9"}, {"ten", 10, "10"},
                                 {"ninety-nine", 99, "99"}, {"hundred", 100, "99+"}, {"many", 120, "99+"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(UnreadCountBadge::text(row.count), row.text);
    ui::testing::Harness h(ui::VStack({UnreadCountBadge(row.count)}), {100, 40});
    const auto badge = h.find("unread-count");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge.text(), row.text);
    EXPECT_GE(badge.frame().width(), 17);
    EXPECT_GE(badge.frame().height(), 17);
    const double textWidth = h.findText(row.text).frame().width();
    // Five points each side from ten on; a single digit sits in the 17-point minimum.
    if (row.count <= 9) EXPECT_DOUBLE_EQ(badge.frame().width(), 17);
    else EXPECT_NEAR(badge.frame().width(), std::max(17.0, textWidth + 10), 0.01);
  }
}

TEST(VTGrainOverlay, TileIsTheFixedGeneratorOutput) {
  const QImage &tile = VTGrainOverlay::grainTile();
  ASSERT_EQ(tile.size(), QSize(128, 128));
  EXPECT_EQ(tile.format(), QImage::Format_Grayscale8);
  const uchar expected[8] = {0x10, 0xA6, 0x25, 0xA1, 0xEA, 0xEF, 0x06, 0x52};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(tile.constScanLine(0)[i], expected[i]) << i;
  EXPECT_EQ(&tile, &VTGrainOverlay::grainTile());
}

TEST(VTGrainOverlay, LetsTapsThroughAndStaysFaint) {
  int taps = 0;
  ui::testing::Harness h(ui::ZStack({palette::parchment()
                                         .onTapGesture([&] { ++taps; })
                                         .accessibilityIdentifier("under"),
                                     VTGrainOverlay()}),
                         {200, 200});
  h.tap(QPointF(100, 100));
  EXPECT_EQ(taps, 1);
  const QImage img = h.render(1);
  const QColor parchment(0xC9, 0xC6, 0xBC);
  // Overlay blending at 4.5 % moves no channel by more than a few levels.
  for (QPoint p : {QPoint(5, 5), QPoint(100, 100), QPoint(190, 150)}) {
    const QColor c = img.pixelColor(p);
    EXPECT_LE(std::abs(c.red() - parchment.red()), 8);
    EXPECT_LE(std::abs(c.blue() - parchment.blue()), 8);
  }
}

TEST(LaunchSplashView, HoldsThenFadesAndLetsClicksThrough) {
  int taps = 0;
  ui::testing::Harness h(ui::ZStack({ui::Color::red().onTapGesture([&] { ++taps; }), LaunchSplashView(0.6, 0.35)}),
                         {300, 300});
  EXPECT_TRUE(matchesReference(h, "splash"));
  QImage start = h.render(1);
  EXPECT_EQ(start.pixelColor(10, 10), QColor(0xC9, 0xC6, 0xBC));
  h.tap(QPointF(10, 10));
  EXPECT_EQ(taps, 0) << "the splash takes clicks while it holds";

  h.advance(0.55);
  h.tap(QPointF(10, 10));
  EXPECT_EQ(taps, 0);

  h.advance(0.1);  // the fade has begun: clicks pass at once
  h.tap(QPointF(10, 10));
  EXPECT_EQ(taps, 1);

  h.advance(0.35);
  EXPECT_EQ(h.render(1).pixelColor(10, 10), QColor(0xFF, 0x3B, 0x30)) << "the system red underneath";
  h.tap(QPointF(150, 150));
  EXPECT_EQ(taps, 2);
}

TEST(LaunchSplashView, IsHiddenFromAccessibility) {
  ui::testing::Harness h(LaunchSplashView(0.6, 0.35), {300, 300});
  const auto all = h.findAll([](const ui::testing::Element &e) { return !e.isHidden() && !e.label().isEmpty(); });
  EXPECT_TRUE(all.empty());
}

}  // namespace kit_surfaces_test
