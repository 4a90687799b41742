// Tobbin: moods from counts, the jump and the spin as stepped by the timers,
// the outlines, the drawn moods and back, the playful mascot's gestures and
// voice, and the project status card.
#include "ShinglesKit/src/ShinglesTheme.h"
#include "ShinglesKit/src/TobbinCharacter.h"
#include "ShinglesKit/src/TobbinPlayfulCharacter.h"
#include "ShinglesKit/src/TobbinProjectStatus.h"
#include "ShinglesKit/src/TobbinShapes.h"

#include "platform/ui/Clock.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace shingles {
namespace {

TEST(TobbinMoodTest, CountsGiveMoods) {
  EXPECT_EQ(TobbinMood::forCount(0), TobbinMood::starving());
  EXPECT_EQ(TobbinMood::forCount(1), TobbinMood::worried());
  EXPECT_EQ(TobbinMood::forCount(2), TobbinMood::fed(2));
  EXPECT_EQ(TobbinMood::forCount(-1), TobbinMood::fed(-1));
  EXPECT_NE(TobbinMood::fed(0), TobbinMood::fed(5));
  EXPECT_EQ(TobbinCharacter(12, false).mood, TobbinMood::fed(12));
  // Phase timings: a waking cycle of 3.7 s, a sleeping one of 10.4 s.
  double awake = 0, asleep = 0;
  for (auto p : TobbinCharacter::kPhases) {
    awake += TobbinCharacter::phaseDuration(p, false);
    asleep += TobbinCharacter::phaseDuration(p, true);
  }
  EXPECT_NEAR(awake, 3.7, 1e-9);
  EXPECT_NEAR(asleep, 10.4, 1e-9);
}

TEST(TobbinMotionTest, OneJumpPeaksAndLandsOnTheThirtySeventhStep) {
  TobbinMotion m;
  m.jump(120, 150);
  EXPECT_NEAR(m.bounceVelocity, -758.9, 0.1);
  double peak = 0;
  int steps = 0;
  bool landed = false;
  while (!landed && steps < 200) {
    landed = m.bounceStep();
    ++steps;
    peak = std::min(peak, m.bounceOffset);
  }
  EXPECT_EQ(steps, 37);
  EXPECT_NEAR(-peak, 113.7, 0.1);
  EXPECT_EQ(m.bounceOffset, 0);
  EXPECT_EQ(m.bounceVelocity, 0);
}

TEST(TobbinMotionTest, TapsAddUpToTheCeiling) {
  TobbinMotion m;
  for (int i = 0; i < 5; ++i) m.jump(120, 150);
  EXPECT_NEAR(m.bounceVelocity, -std::sqrt(150.0 * 4800), 1e-9);
  // Held above the ceiling: no upward speed at all.
  TobbinMotion high;
  high.bounceOffset = -200;
  high.jump(120, 150);
  EXPECT_EQ(high.bounceVelocity, 0);
}

TEST(TobbinMotionTest, SpinsSettleFacingFrontOrBack) {
  const struct {
    double angle, target;
    bool back;
  } cases[] = {{89, 0, false}, {90, 180, false}, {-90, -180, false}, {100, 180, true},
               {270, 360, false}, {-100, -180, true}, {540, 540, true}, {0, 0, false}};
  for (const auto &c : cases) {
    EXPECT_EQ(TobbinMotion::settleTarget(c.angle), c.target) << c.angle;
    EXPECT_EQ(TobbinMotion::showsBack(c.angle), c.back) << c.angle;
  }
  // A drag turns by the points dragged; a release without a fling rests after one step.
  TobbinMotion m;
  EXPECT_TRUE(m.spinDragChanged(10, 1));
  EXPECT_FALSE(m.spinDragChanged(89, 1));
  EXPECT_EQ(m.spinAngle, 89);
  m.spinDragEnded(200, 200, 1);
  EXPECT_TRUE(m.spinStep());
  // A fling left coasts into negative angles and slows by friction until under 8°/s.
  TobbinMotion fling;
  fling.spinDragChanged(-10, 1);
  fling.spinDragEnded(-300, -10, 1);
  EXPECT_EQ(fling.spinVelocity, -1160);
  int steps = 0;
  while (!fling.spinStep()) ++steps;
  EXPECT_LT(fling.spinAngle, -100);
  EXPECT_GT(steps, 50);
  // A new drag while coasting starts from the angle reached.
  const double reached = fling.spinAngle;
  EXPECT_TRUE(fling.spinDragChanged(5, 1));
  EXPECT_EQ(fling.spinAngle, reached + 5);
}

TEST(TobbinShapesTest, OutlinesKeepToTheirBounds) {
  const QRectF wide(0, 0, 200, 100);
  const QRectF body = TobbinShingleShape().path(wide).boundingRect();
  EXPECT_NEAR(body.width(), 84, 0.01);
  EXPECT_NEAR(body.height(), 76, 0.01);
  EXPECT_NEAR(body.center().x(), 100, 0.01);
  const QRectF star = TobbinSparkle().path(wide).boundingRect();
  EXPECT_NEAR(star.width(), 100, 0.5);
  EXPECT_NEAR(star.height(), 100, 0.5);
  // The tear's round end reaches 0.7 of the height plus half the width.
  const QRectF tear = TobbinTear().path(QRectF(0, 0, 60, 100)).boundingRect();
  EXPECT_NEAR(tear.top(), 0, 0.5);
  EXPECT_NEAR(tear.bottom(), 100, 0.5);
  EXPECT_NEAR(tear.width(), 60, 0.5);
  // The closed eye's arch touches the top edge; the smile's lowest point is at three quarters.
  EXPECT_NEAR(TobbinClosedEye().path(QRectF(0, 0, 40, 10)).boundingRect().top(), 0, 0.01);
  EXPECT_NEAR(TobbinMouth(true).path(QRectF(0, 0, 40, 20)).boundingRect().bottom(), 15, 0.01);
  EXPECT_NEAR(TobbinMouth(false).path(QRectF(0, 0, 40, 20)).boundingRect().top(), 10, 0.01);
  // Empty bounds give empty outlines without failing.
  for (const QRectF &empty : {QRectF(0, 0, 0, 50), QRectF()}) {
    EXPECT_TRUE(TobbinShingleShape().path(empty).boundingRect().isEmpty());
    (void)TobbinTear().path(empty);
    (void)TobbinSparkle().path(empty);
  }
}

ui::View moodSheet() {
  auto cell = [](ui::View v, const char *caption) {
    return ui::VStack(ui::HorizontalAlignment::center(), 4, {v.frame(110, 110), ui::Text(caption).font(ui::Font::caption())});
  };
  return ui::VStack(
             ui::HorizontalAlignment::leading(), 8,
             {ui::HStack(ui::VerticalAlignment::top(), 8,
                         {cell(TobbinFace{{}, TobbinMood::fed(5), TobbinCharacter::Phase::rest, false}, "fed"),
                          cell(TobbinFace{{}, TobbinMood::worried(), TobbinCharacter::Phase::rest, false}, "worried"),
                          cell(TobbinFace{{}, TobbinMood::starving(), TobbinCharacter::Phase::rest, false}, "starving"),
                          cell(TobbinFace{{}, TobbinMood::fed(5), TobbinCharacter::Phase::blink, false}, "blink")}),
              ui::HStack(ui::VerticalAlignment::top(), 8,
                         {cell(TobbinFace{{}, TobbinMood::starving(), TobbinCharacter::Phase::rest, true}, "asleep"),
                          cell(TobbinFace{{}, TobbinMood::fed(5), TobbinCharacter::Phase::breathe, true}, "breathe"),
                          cell(TobbinBack{{}, TobbinMood::fed(5)}, "back"),
                          cell(TobbinBack{{}, TobbinMood::starving()}, "back starving")})})
      .padding(10)
      .background(ui::Color::white());
}

TEST(TobbinDrawingTest, MoodsAndBackMatchTheirPicture) {
  ui::testing::Harness h(moodSheet(), {490, 280});
  EXPECT_TRUE(matchesReference(h, "tobbin-moods"));
}

TEST(TobbinDrawingTest, AWideOfferDrawsInTheLeftSquare) {
  ui::testing::Harness h(ui::View(TobbinFace{{}, TobbinMood::fed(2), TobbinCharacter::Phase::rest, false})
                             .frame(200, 120)
                             .background(ui::Color::white()),
                         {200, 120});
  const QImage img = h.render(1);
  // Nothing drawn in the right 80 points.
  bool rightEmpty = true;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 125; x < img.width(); ++x) rightEmpty = rightEmpty && img.pixelColor(x, y) == QColor(Qt::white);
  EXPECT_TRUE(rightEmpty);
  EXPECT_NE(img.pixelColor(60, 60), QColor(Qt::white));
}

struct PlayfulHost : ui::Component<PlayfulHost> {
  std::optional<QString> name;
  int *longPresses;
  ui::View body() const {
    int *n = longPresses;
    TobbinPlayfulCharacter c;
    c.mood = TobbinMood::fed(3);
    c.onLongPress = [n] { ++*n; };
    c.accessibilityName = name;
    return ui::VStack({ui::View(c).accessibilityIdentifier("tobbin"), ui::Spacer()}).padding(40);
  }
};

// The idle cycle draws a few pictures again and again, awake and asleep: each
// round after the first shows only pictures the first showed, so the
// mascot's drawing group lays them down instead of drawing each frame anew.
TEST(TobbinDrawingTest, EveryRoundOfTheIdleCycleDrawsTheFirstRoundsPictures) {
  for (const bool asleep : {false, true}) {
    SCOPED_TRACE(asleep ? "asleep" : "awake");
    ui::testing::Harness h(ui::View(TobbinCharacter(TobbinMood::fed(3), asleep)).frame(120, 120).padding(10), {140, 140});
    h.advance(0.01);
    const double round = asleep ? 4 * 2.6 : 3 * 1.2 + 0.1;
    const int steps = int(std::ceil(round * 60));
    std::set<QByteArray> first, later;
    for (int i = 0; i < 3 * steps; ++i) {
      h.advance(1.0 / 60);
      const QImage img = h.render(2);
      const QByteArray key = QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes());
      (i < steps ? first : later).insert(key);
    }
    // The breath and the blink land on 24 steps each way (25 amounts).
    EXPECT_GT(first.size(), 20u) << "the face should move through the round";
    EXPECT_LE(first.size(), 2 * 25u + 2);
    int unseen = 0;
    for (const QByteArray &k : later) unseen += !first.count(k);
    EXPECT_EQ(unseen, 0) << "of " << later.size() << " pictures drawn after the first round";
  }
}

// The QA sheet's mascot while nothing changes: still, no pass and no frame
// asked for; a new mood or a jump gives one breath and blink, then rest.
TEST(TobbinPlayfulTest, StillWhileNothingChangesOneCycleForEachChange) {
  const auto mascot = [](TobbinMood mood) {
    TobbinPlayfulCharacter c;
    c.mood = mood;
    c.accessibilityName = QStringLiteral("Tobbin");
    return ui::VStack({ui::View(c), ui::Spacer()}).padding(40);
  };
  ui::testing::Harness h(mascot(TobbinMood::fed(3)), {300, 400});
  h.advance(0.5);
  const auto restsForTenSeconds = [&h] {
    const std::uint64_t passes = h.host().passCount();
    for (int i = 0; i < 600; ++i) {
      h.advance(1.0 / 60);
      if (h.host().isAnimating() || h.host().needsUpdate()) return false;
    }
    return h.host().passCount() == passes;
  };
  EXPECT_TRUE(restsForTenSeconds());
  const QImage still = h.render(1);

  h.setRoot(mascot(TobbinMood::fed(4)));
  h.advance(2.0);  // mid-breath
  EXPECT_TRUE(h.host().isAnimating());
  EXPECT_NE(h.render(1), still);
  h.advance(2.0);  // the cycle is 3.7 s
  EXPECT_TRUE(restsForTenSeconds());

  h.tap(h.findLabel("Tobbin"));
  h.advance(5.0);  // the jump lands, the breath after it ends
  EXPECT_TRUE(restsForTenSeconds());
}

TEST(TobbinPlayfulTest, LongPressAndVoice) {
  int presses = 0;
  ui::testing::Harness h(PlayfulHost{{}, QStringLiteral("Tobbin"), &presses}, {300, 400});
  auto e = h.findLabel("Tobbin");
  ASSERT_TRUE(e.exists());
  EXPECT_EQ(e.hint(), QString::fromUtf8(TobbinPlayfulCharacter::kHint));
  EXPECT_TRUE(e.traits() & std::uint32_t(ui::AccessibilityTrait::button));
  h.longPress(e, 0.5);
  EXPECT_EQ(presses, 1);
  // Moving 20 points before 0.45 s: no long press (a spin instead).
  const QPointF c = e.center();
  h.press(c);
  h.advance(0.1);
  h.move(c + QPointF(20, 0));
  h.advance(0.5);
  h.release(c + QPointF(20, 0));
  h.advance(1.0);
  EXPECT_EQ(presses, 1);

  ui::testing::Harness silent(PlayfulHost{{}, std::nullopt, &presses}, {300, 400});
  EXPECT_FALSE(silent.findLabel("Tobbin").exists());
}

TEST(TobbinPlayfulTest, ADragPastAQuarterTurnShowsTheBackAndLeavingStopsTheTimers) {
  int presses = 0;
  ui::testing::Harness h(PlayfulHost{{}, QStringLiteral("Tobbin"), &presses}, {300, 400});
  const QPointF c = h.findLabel("Tobbin").center();
  h.drag(c, c + QPointF(100, 0), 10, 0.6);
  h.advance(1.0);
  EXPECT_TRUE(matchesReference(h, "tobbin-back-after-drag"));
  h.tap(h.findLabel("Tobbin"));
  h.advance(0.2);
  h.setRoot(ui::Text("gone"));
  h.advance(0.1);
  double due = 0;
  EXPECT_FALSE(ui::clock::nextDue(&due)) << "a timer outlived the mascot, due at " << due;
}

TEST(TobbinProjectStatusTest, SentenceMoodAndSleep) {
  const struct {
    bool running;
    int agent;
    const char *line;
  } cases[] = {{false, 5, "Asleep — no Sentro here"},
               {true, 0, "Awake — nothing to chew on"},
               {true, 1, "Working — 1 shingle on the stove"},
               {true, 12, "Working — 12 shingles on the stove"},
               {true, -3, "Awake — nothing to chew on"}};
  for (const auto &c : cases) EXPECT_EQ(TobbinProjectStatus::statusLine(c.running, c.agent), QString::fromUtf8(c.line));

  ui::testing::Harness h(ui::VStack(ui::HorizontalAlignment::leading(), 10,
                                    {TobbinProjectStatus{{}, true, 12, 2, QStringLiteral("Two builds behind main")},
                                     TobbinProjectStatus{{}, false, 5, 0, QString()}})
                             .padding(12)
                             .background(ui::Color::white()),
                         {420, 260});
  EXPECT_TRUE(h.findLabel("Tobbin is awake").exists());
  EXPECT_TRUE(h.findLabel("Tobbin is asleep").exists());
  EXPECT_TRUE(h.findLabel("12 in agent").exists());
  EXPECT_TRUE(h.findLabel("0 in human").exists());
  EXPECT_TRUE(matchesReference(h, "tobbin-project-status"));
}

}  // namespace
}  // namespace shingles
