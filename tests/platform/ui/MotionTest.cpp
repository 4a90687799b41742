// Motion that runs by itself: phases, keyframes, rolling figures and the pulse, on the fake UI clock.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/ui/Motion.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

using namespace ui;  // NOLINT: test file

namespace {

TEST(Keyframes, TracksMoveThroughTheirKeyframesInTurn) {
  const std::vector<Keyframe> track = {Keyframe::move(1.0), Keyframe::linear(3.0, 1.0), Keyframe::linear(2.0, 0.5),
                                       Keyframe::cubic(4.0, 1.0)};
  struct Case {
    double t, want;
  } cases[] = {{0, 1.0}, {0.5, 2.0}, {1.0, 3.0}, {1.25, 2.5}, {1.5, 2.0}, {2.0, 3.0}, {2.5, 4.0}, {9.0, 4.0}};
  for (auto &c : cases) EXPECT_NEAR(keyframeValue(0.0, track, c.t), c.want, 1e-9) << "at " << c.t;
  EXPECT_DOUBLE_EQ(keyframesDuration(track), 2.5);

  // The glyph pop: up to about 1.12, then back, each spring cut at its keyframe's end.
  const std::vector<Keyframe> pop = {Keyframe::move(1.0), Keyframe::spring(1.12, 0.15, Animation::springDuration(0.5, 0.15)),
                                     Keyframe::spring(1.0, 0.42, Animation::springDuration(0.5, 0.3))};
  const double top = keyframeValue(1.0, pop, 0.15);
  EXPECT_GT(top, 1.05);
  EXPECT_LT(top, 1.12);
  EXPECT_NEAR(keyframeValue(1.0, pop, 0.57), 1.0, 0.02);
  EXPECT_DOUBLE_EQ(keyframeValue(1.0, pop, 5), keyframeValue(1.0, pop, 0.57));
}

// Shows the phase it is in as its label.
View motionPhaseLabel(int phase) { return Text(QString::number(phase)).accessibilityIdentifier("phase"); }
Animation motionPhaseTiming(int phase) { return Animation::easeInOut(phase == 3 ? 0.1 : 1.2); }

TEST(PhaseAnimator, CyclesWithEachPhasesOwnTiming) {
  ui::testing::Harness h(PhaseAnimator(4, &motionPhaseLabel, &motionPhaseTiming), {100, 40});
  // It starts on its way into the second phase.
  EXPECT_EQ(h.find("phase").label(), "1");
  const struct {
    double wait;
    const char *phase;
  } steps[] = {{1.19, "1"}, {0.02, "2"}, {1.2, "3"}, {0.1, "0"}, {1.2, "1"}, {3.7, "1"}};  // one cycle is 3.7 s
  for (auto &s : steps) {
    h.advance(s.wait);
    EXPECT_EQ(h.find("phase").label(), s.phase);
  }
}

TEST(PhaseAnimator, TriggeredRunsThroughOnceOnEachChangeOnly) {
  struct Screen : Component<Screen> {
    View body(Context &ctx) const {
      auto pings = ctx.state(0);
      return VStack(HorizontalAlignment::center(), 0.0,
                    {PhaseAnimator::triggered(AnyHashable(*pings), 3, &motionPhaseLabel, [](int) { return Animation::linear(0.5); }),
                     Text("ping").onTapGesture([pings] { pings = *pings + 1; }).accessibilityIdentifier("ping")});
    }
  };
  ui::testing::Harness h(Screen{}, {100, 80});
  h.advance(2);
  EXPECT_EQ(h.find("phase").label(), "0");  // appearing is not a change
  h.tap(h.find("ping"));
  EXPECT_EQ(h.find("phase").label(), "1");
  h.advance(0.51);  // just past each step: the clock may already stand far from zero
  EXPECT_EQ(h.find("phase").label(), "2");
  h.advance(0.5);
  EXPECT_EQ(h.find("phase").label(), "0");
  h.advance(3);
  EXPECT_EQ(h.find("phase").label(), "0");
}

struct GlyphPop {
  double scale = 1;
};

TEST(KeyframeAnimator, PlaysOnEachTriggerAndRestsAtTheStart) {
  struct Screen : Component<Screen> {
    View body(Context &ctx) const {
      auto pings = ctx.state(0);
      return VStack(
          HorizontalAlignment::center(), 0.0,
          {KeyframeAnimator<GlyphPop>(
               GlyphPop{}, AnyHashable(*pings),
               [](const GlyphPop &p) { return Text(QString::number(p.scale, 'f', 2)).accessibilityIdentifier("scale"); },
               {{&GlyphPop::scale,
                 {Keyframe::move(1.0), Keyframe::spring(1.12, 0.15, Animation::springDuration(0.5, 0.15)),
                  Keyframe::spring(1.0, 0.42, Animation::springDuration(0.5, 0.3))}}}),
           Text("ping").onTapGesture([pings] { pings = *pings + 1; }).accessibilityIdentifier("ping")});
    }
  };
  ui::testing::Harness h(Screen{}, {100, 80});
  h.advance(0.15);
  EXPECT_EQ(h.find("scale").label(), "1.00");  // not on appearing
  h.tap(h.find("ping"));
  h.advance(0.15);
  EXPECT_GT(h.find("scale").label().toDouble(), 1.05);
  h.advance(0.5);
  EXPECT_EQ(h.find("scale").label(), "1.00");
  h.tap(h.find("ping"));
  h.advance(0.1);
  EXPECT_GT(h.find("scale").label().toDouble(), 1.02);  // again on the next change
}

struct RollingCounter : Component<RollingCounter> {
  View body(Context &ctx) const {
    auto count = ctx.state(41);
    auto pulsing = ctx.state(true);
    return VStack(HorizontalAlignment::center(), 12.0,
                  {numericContentTransition(Text(QString::number(*count)).font(Font::system(40, Font::Weight::bold)), *count),
                   symbolPulse(Circle().fill(Color::orange()).frame(30, 30), *pulsing),
                   Text("more").onTapGesture([count] { withAnimation(Animation::linear(1.0), [&] { count = *count + 1; }); })
                       .accessibilityIdentifier("more")})
        .padding(10)
        .background(Color::white());
  }
};

TEST(NumericContentTransition, OldFigureRollsOutAsTheNewRollsIn) {
  ui::testing::Harness h(RollingCounter{}, {160, 160});
  EXPECT_TRUE(h.findText("41").exists());
  h.tap(h.find("more"));
  h.advance(0.5);
  // Half way both figures show, the old one leaving upwards out of the clipped
  // line as the new one comes up from below; the pulse is half way to faint.
  EXPECT_TRUE(h.findText("42").exists());
  EXPECT_TRUE(matchesReference(h, "motion-midway", {.scale = 2}));
  h.advance(0.6);
  EXPECT_FALSE(h.findText("41").exists());
  EXPECT_TRUE(h.findText("42").exists());
}

}  // namespace
