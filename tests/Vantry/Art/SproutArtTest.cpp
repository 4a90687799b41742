/*
 * Checks the clay sprout's pictures from two sides: the images bundled with the program against
 * what SproutArtwork draws now, and the views that show them. The artwork tests go from single
 * layers and sheets to their frames and joints, and to the svg input that habitsSheet turns down.
 * The ClaySproutGrow and ClaySprout tests then cover the arithmetic that picks a frame, a leaf
 * pose or a tone, and end with rendered views measured by their inked columns and matched to a
 * reference picture.
 */
#include "Art/ClaySprout.h"
#include "Art/ClaySproutGrow.h"
#include "Art/SproutArtwork.h"

#include "Kit/SpriteSheet.h"
#include "Kit/VTTabGlyph.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace art_sprout_art_test {
using namespace vantry;
using vantry_testing::largestDifference;

// Pixels of which some channel differs by more than 16/255.
int changedPixels(const QImage &a, const QImage &b) {
  // The test is strict, so a channel that differs by exactly 16 leaves the pixel unchanged. A
  // pixel counts once however many of its channels differ.
  int changed = 0;
  // The bounds come from the first picture alone, so the second must be at least as large.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      changed += std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                           std::abs(qBlue(p) - qBlue(q))}) > 16;
    }
  return changed;
}

QByteArray launchSprout() {
  // Read from the source tree, not from the resources, so the test needs the checkout it was built
  // from. If the file can't be opened the test is marked failed and carries on with empty bytes.
  QFile f(QStringLiteral(VANTRY_SOURCE_DIR "/Vantry/Shell/assets/LaunchSprout.svg"));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

TEST(SproutArtwork, TheBundledArtIsWhatTheGeneratorDrawsToday) {
  // Both calls come before the first read of a ":/assets/" path, because a path that isn't
  // registered yet would load as a null image.
  ClaySproutLayers::ensureBundled();
  VTTabGlyph::sheetFrame(VTTabGlyphKind::habits, 0);  // loads the kit's sheet into the resources
  for (int i = 0; i < 4; ++i) {
    const QString name = QString::fromLatin1(ClaySproutLayers::assetNames[std::size_t(i)]);
    SCOPED_TRACE(name.toStdString());
    EXPECT_LE(largestDifference(SproutArtwork::layer(i), QImage(":/assets/" + name + ".png")), 1)
        << "run vantry_sprout_art and commit the pictures";
  }
  EXPECT_LE(largestDifference(SproutArtwork::growthSheet(), *ClaySproutGrowView::loadSheet()), 1);
  QString error;
  const auto habits = SproutArtwork::habitsSheet(launchSprout(), &error);
  // Stops here on failure, since the next line dereferences the sheet; the reason is printed from
  // the error text.
  ASSERT_TRUE(habits) << error.toStdString();
  EXPECT_LE(largestDifference(*habits, QImage(":/assets/VTTabGlyphHabitsSheet.png")), 1);
}

TEST(SproutArtwork, SheetFramesChangeFromFrameToFrame) {
  struct Row {
    const char *name;
    std::vector<QImage> frames;
  };
  QString error;
  const std::vector<Row> rows = {
      {"growth", ClaySproutGrowView::sheetFrames()},
      {"habits", cutSpriteSheet(*SproutArtwork::habitsSheet(launchSprout(), &error), 6, 4)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_FALSE(row.frames.empty());
    // Each frame is compared with the one before it, so a frame repeated by mistake would show as
    // 0 changed pixels.
    for (std::size_t k = 1; k < row.frames.size(); ++k)
      EXPECT_GE(changedPixels(row.frames[k - 1], row.frames[k]), 12) << "frame " << k;
  }
  // The habits play ends where it started: frame 0 is the sprout at rest.
  EXPECT_GE(changedPixels(rows[1].frames.front(), rows[1].frames.back()), 12);
}

TEST(SproutArtwork, LayersAreJointedAndComposeTheGrownSprout) {
  const int side = SproutArtwork::layerSide;
  const QImage stem = SproutArtwork::layer(0);
  for (int i = 0; i < ClaySproutLayers::leafCount; ++i) {
    SCOPED_TRACE(i);
    // Joints are stored as fractions of the picture's side, so multiplying by the side gives
    // pixels.
    const QPointF joint = ClaySproutLayers::joints[std::size_t(i)] * side;
    // The leaf starts at its joint and the stem passes within a few pixels of it.
    const QImage leaf = SproutArtwork::layer(i + 1);
    int leafAlpha = 0, stemAlpha = 0;
    // Takes the strongest alpha in a 13 by 13 window around the joint, so neither shape has to
    // cover the exact joint pixel. The window must lie inside the picture, so a joint has to stay
    // more than 6 pixels from its edges.
    for (int dy = -6; dy <= 6; ++dy)
      for (int dx = -6; dx <= 6; ++dx) {
        leafAlpha = std::max(leafAlpha, qAlpha(leaf.pixel(int(joint.x()) + dx, int(joint.y()) + dy)));
        stemAlpha = std::max(stemAlpha, qAlpha(stem.pixel(int(joint.x()) + dx, int(joint.y()) + dy)));
      }
    EXPECT_GT(leafAlpha, 200);
    EXPECT_GT(stemAlpha, 200);
  }
  // Stacked at rest, the four layers are the last frame of the growth.
  QImage stacked(side, side, QImage::Format_ARGB32_Premultiplied);
  // A new QImage starts with undefined pixels, so it has to be cleared before anything is blended
  // onto it.
  stacked.fill(Qt::transparent);
  {
    // The block ends the painter before the picture is read below.
    QPainter p(&stacked);
    // Painted in index order, the stem first, so the leaves lie over it.
    for (int i = 0; i < 4; ++i) p.drawImage(0, 0, SproutArtwork::layer(i));
  }
  const QImage grown = SproutArtwork::growthFrame(1, side);
  // Fewer than one pixel in a thousand may differ, which leaves room for edges blended layer by
  // layer instead of in one drawing.
  EXPECT_LT(changedPixels(stacked, grown), side * side / 1000);

  QString error;
  // A path command the reader doesn't take gives no sheet, and the error names its letter. An svg
  // without a path is refused as well.
  EXPECT_FALSE(SproutArtwork::habitsSheet("<svg><path d=\"M 1 2 Q 3 4 5 6\"/></svg>", &error));
  EXPECT_TRUE(error.contains("Q")) << error.toStdString();
  EXPECT_FALSE(SproutArtwork::habitsSheet("<svg><rect/></svg>", &error));
}

TEST(ClaySproutGrow, GrowthPicksItsFrameAndThePlayerTimesIt) {
  struct FrameRow {
    double growth;
    int frame;
  };
  // The growth is clamped to 0...1, scaled by the last index and rounded: 0.5 * 47 = 23.5 gives
  // 24, 0.3 * 47 = 14.1 gives 14, 0.01 * 47 = 0.47 gives 0. Not-a-number falls to frame 0.
  for (const FrameRow &row : std::vector<FrameRow>{
           {0, 0}, {1, 47}, {0.5, 24}, {0.01, 0}, {-1, 0}, {2, 47}, {0.3, 14}, {std::nan(""), 0}}) {
    SCOPED_TRACE(row.growth);
    EXPECT_EQ(ClaySproutGrowView::frameIndex(row.growth, 48), row.frame);
  }
  const auto &frames = ClaySproutGrowView::sheetFrames();
  ASSERT_EQ(frames.size(), 48u);
  EXPECT_EQ(frames[0].size(), QSize(SproutArtwork::growthCell, SproutArtwork::growthCell));
  EXPECT_EQ(*ClaySproutGrowView::frameImage(0.3), frames[14]);

  const platform::Date now = platform::Date::fromReferenceSeconds(5000);
  struct PlayRow {
    const char *name;
    std::optional<double> startedAgo;
    double duration;
    double growth;
  };
  // While playing, growth is elapsed time over duration, held to 0...1: 0.9 / 1.8 = 0.5, and 5 /
  // 1.8 ends at 1. Without a start the resting value passes through as given, even 1.7. A zero
  // duration counts as finished.
  const std::vector<PlayRow> rows = {{"idle rests, unclamped", std::nullopt, 1.8, 1.7},
                                     {"halfway", 0.9, 1.8, 0.5},
                                     {"start in the future", -1, 1.8, 0},
                                     {"long over holds the last frame", 5, 1.8, 1},
                                     {"no duration", 0, 0, 1}};
  for (const PlayRow &row : rows) {
    SCOPED_TRACE(row.name);
    // Negated because the rows count seconds back from now; -1 therefore puts the start one second
    // ahead.
    const auto start = row.startedAgo ? std::optional(now.addingTimeInterval(-*row.startedAgo)) : std::nullopt;
    EXPECT_NEAR(ClaySproutGrowPlayer::growth(1.7, start, row.duration, now), row.growth, 1e-9);
  }
}

TEST(ClaySprout, LayoutsPoseLeavesByPositionAndTheToneFollowsProgress) {
  // The entry with id 7 is still pose 0, and positions past the end of the list get a neutral
  // pose.
  const ClayLeafLayout one{{{7, 30, 0.1, 0}}};
  EXPECT_EQ(one.pose(0).angleDegrees, 30);
  EXPECT_EQ(one.pose(1), (ClayLeafPose{1, 0, 0, 0}));
  EXPECT_EQ(one.pose(2).offsetX, 0);
  const ClayLeafLayout reversed{{{2, 10, 0, 0}, {1, 20, 0, 0}, {0, 30, 0, 0}, {3, 40, 0, 0}}};
  EXPECT_EQ(reversed.pose(0).angleDegrees, 10) << "ids play no part";

  struct Row {
    double fraction, saturation, brightness, opacity;
  };
  // Fractions outside 0...1 give the same tone as the nearer end, so -0.5 reads as 0 and 1.7 as 1.
  for (const Row &row : std::vector<Row>{{-0.5, 0.55, 0.05, 0.82}, {0, 0.55, 0.05, 0.82}, {1.7, 1, 0, 1}, {1, 1, 0, 1}}) {
    SCOPED_TRACE(row.fraction);
    const auto t = ClaySproutView::tone(row.fraction);
    EXPECT_DOUBLE_EQ(t.saturation, row.saturation);
    EXPECT_DOUBLE_EQ(t.brightness, row.brightness);
    EXPECT_DOUBLE_EQ(t.opacity, row.opacity);
  }
}

// Columns of a picture (at scale 1) with anything drawn over the white page.
std::pair<int, int> inkedColumns(const QImage &img) {
  // A blank picture gives {width, -1}, a first column beyond the last.
  int first = img.width(), last = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixelColor(x, y).lightness() < 240) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

TEST(ClaySprout, TheSproutIsACentredSquareAndPosesMoveOnlyTheirLeaf) {
  ui::testing::Harness h(ClaySproutView(1, ClayLeafLayout::neutral()), {200, 120});
  h.update();
  const QImage rest = h.render(1);
  // The square's side is the height, 120, which leaves (200 - 120) / 2 = 40 columns on each side.
  const auto [first, last] = inkedColumns(rest);
  EXPECT_GE(first, 40) << "40 points free on the left";
  EXPECT_LE(last, 160) << "and on the right";

  // Leaf 2 (the right one) shifted by 0.1 of the 120-point side: 12 points.
  h.setRoot(ClaySproutView(1, ClayLeafLayout{{{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0.1, 0}}}));
  h.update();
  EXPECT_EQ(inkedColumns(h.render(1)).second, std::min(last + 12, 199));

  FixedClock clock;
  ui::Views row;
  for (const auto &[fraction, layout] : std::vector<std::pair<double, ClayLeafLayout>>{
           {1, ClayLeafLayout::neutral()},
           {0, ClayLeafLayout::neutral()},
           {1, ClayLeafLayout{{{0, -25, 0, 0}, {1, 0, 0, -0.05}, {2, 90, 0, 0}}}}})
    row.push_back(ClaySproutView(fraction, layout).frame(120, 120));
  for (double g : {0.0, 0.5, 1.0}) row.push_back(ClaySproutGrowView(g).frame(120, 120));
  h.setRoot(ui::HStack(ui::VerticalAlignment::center(), 4.0, std::move(row)).padding(4));
  // Six cells of 120, five gaps of 4 and a padding of 4 at both ends make 748, which is 4 + 6 *
  // 124. The height is 120 plus twice the padding.
  h.resize({4 + 6 * 124, 128});
  h.update();
  EXPECT_TRUE(matchesReference(h, "clay-sprout", {.scale = 2}));
}

}  // namespace art_sprout_art_test
