// Animation: curves, explicit and implicit animations, transitions and timelines.
#include <gtest/gtest.h>

#include "TestViews.h"
#include "platform/core/Date.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "platform/ui/TimelineView.h"
#include "platform/ui/Transition.h"

using namespace ui;  // NOLINT: test file
using uitest::Box;

namespace {

// The curves in the table last one second, so the time given to progress() is also the fraction of
// the run. Ease-in and ease-out mirror each other, which is why their half-way values add up to
// one: 0.3153 + 0.6847 = 1.
TEST(AnimationCurves, EndsAndShapes) {
  struct Row {
    const char *name;
    Animation a;
    double atHalf;  // progress half-way through its duration
  };
  const std::vector<Row> rows = {
      {"linear", Animation::linear(1), 0.5},
      {"ease in-out is symmetric", Animation::easeInOut(1), 0.5},
      {"ease in starts slowly", Animation::easeIn(1), 0.3153},
      {"ease out starts quickly", Animation::easeOut(1), 0.6847},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_DOUBLE_EQ(r.a.progress(0), 0);
    EXPECT_NEAR(r.a.progress(0.5), r.atHalf, 1e-3);
    EXPECT_DOUBLE_EQ(r.a.progress(1.0), 1);
    // Time past the end must hold at 1 rather than extrapolate: 3.0 is three times the duration.
    EXPECT_DOUBLE_EQ(r.a.progress(3.0), 1);
  }
  // An underdamped spring overshoots; a critically damped one never does.
  const Animation bouncy = Animation::spring(0.5, 0.5);
  double peak = 0;
  // Sampling every 5 ms finds the overshoot without knowing when it comes. In theory a damping
  // ratio of 0.5 peaks near 1 + exp(-0.5π / √0.75), about 1.16, so the 1.1 bound leaves some
  // slack.
  for (double t = 0; t < 2; t += 0.005) peak = std::max(peak, bouncy.progress(t));
  EXPECT_GT(peak, 1.1);
  const Animation smooth = Animation::spring(0.5, 1.0);
  for (double t = 0; t < 2; t += 0.005) EXPECT_LE(smooth.progress(t), 1.0 + 1e-9);
  EXPECT_TRUE(smooth.isFinished(smooth.totalDuration()));
  EXPECT_NEAR(Animation::springDuration(0.5, 0.3).progress(10), 1.0, 1e-6);
  // Delays and repeats.
  EXPECT_DOUBLE_EQ(Animation::linear(1).delay(0.5).progress(0.75), 0.25);
  // The second pass runs backwards. At 1.25 s the first pass is over and the second is 0.25 s in,
  // which gives 1 - 0.25 = 0.75.
  EXPECT_NEAR(Animation::linear(1).repeatCount(2, true).progress(1.25), 0.75, 1e-9);
  EXPECT_TRUE(std::isinf(Animation::linear(1).repeatForever().totalDuration()));
}

struct Mover : Component<Mover> {
  std::function<void(State<bool>)> expose;
  std::optional<Animation> implicit;
  View body(Context &ctx) const {
    auto right = ctx.state(false);
    // Hands the state handle to the test on each body pass, so that the test can write the value
    // from outside the component.
    expose(right);
    View box = Box(20, 20).accessibilityIdentifier("box").offset(*right ? 100 : 0, 0).opacity(*right ? 0.2 : 1.0);
    // The spacer takes the rest of the 200 points, so the box rests at x = 0 and the offset alone
    // decides where it is seen.
    View row = HStack(0, {box, Spacer()}).frame(200, 20);
    // Tied to the value of right: with no implicit animation set, a change moves gradually only if
    // its transaction carries one.
    if (implicit) row = row.animation(*implicit, *right);
    return row;
  }
};

TEST(Animations, WithAnimationInterpolatesFromWhatIsShown) {
  State<bool> right;
  // Building the harness already runs body once, so right is bound to the component's state before
  // the first write below.
  ui::testing::Harness h(Mover{{}, [&](State<bool> s) { right = s; }, {}}, {200, 20});
  EXPECT_EQ(h.find("box").frame().x(), 0);
  withAnimation(Animation::linear(1), [&] { right = true; });
  h.update();
  // Half of a linear one-second run from 0 to 100 gives 50.
  h.advance(0.5);
  EXPECT_NEAR(h.find("box").frame().x(), 50, 1);
  EXPECT_TRUE(h.host().isAnimating());
  // A new change mid-way starts from where the box is now.
  withAnimation(Animation::linear(1), [&] { right = false; });
  h.update();
  // The new run goes from 50 to 0, so half of it gives 25. Restarting from the old target of 100
  // would give 50 here.
  h.advance(0.5);
  EXPECT_NEAR(h.find("box").frame().x(), 25, 1);
  // 0.5 + 0.6 = 1.1 s, just past the end, so the box must be at rest and the host idle.
  h.advance(0.6);
  EXPECT_NEAR(h.find("box").frame().x(), 0, 1e-6);
  EXPECT_FALSE(h.host().isAnimating());
  // Without an animation the change lands at once.
  right = true;
  h.update();
  EXPECT_EQ(h.find("box").frame().x(), 100);
}

TEST(Animations, ImplicitAnimationRunsWhenItsValueChanges) {
  State<bool> right;
  ui::testing::Harness h(Mover{{}, [&](State<bool> s) { right = s; }, Animation::easeInOut(1)}, {200, 20});
  right = true;
  h.update();
  // Ease-in-out is symmetric, so half the time is also half the distance, 50 of 100.
  h.advance(0.5);
  EXPECT_NEAR(h.find("box").frame().x(), 50, 1);
  h.advance(0.6);
  EXPECT_EQ(h.find("box").frame().x(), 100);
}

TEST(Animations, DisabledAnimationsLandAtOnce) {
  State<bool> right;
  ui::testing::Harness h(Mover{{}, [&](State<bool> s) { right = s; }, Animation::easeInOut(1)}, {200, 20});
  Transaction t;
  t.disablesAnimations = true;
  // The transaction overrides the animation set on the view itself. No time is advanced
  // afterwards, so the box has to reach 100 in the update alone.
  withTransaction(t, [&] { right = true; });
  h.update();
  EXPECT_EQ(h.find("box").frame().x(), 100);
}

struct Appearing : Component<Appearing> {
  std::function<void(State<bool>)> expose;
  Transition transition;
  View body(Context &ctx) const {
    auto shown = ctx.state(false);
    expose(shown);
    return VStack({Color::blue().frame(10, 10), when(*shown, [&] {
                     return Color::red().frame(10, 10).accessibilityIdentifier("new").transition(transition);
                   })});
  }
};

TEST(Transitions, RemovedViewsStayUntilTheirTransitionEnds) {
  State<bool> shown;
  ui::testing::Harness h(Appearing{{}, [&](State<bool> s) { shown = s; }, Transition::fade()}, {100, 100});
  withAnimation(Animation::linear(1), [&] { shown = true; });
  h.update();
  ASSERT_TRUE(h.find("new").exists());
  EXPECT_TRUE(h.host().isAnimating());
  h.advance(1.1);
  EXPECT_FALSE(h.host().isAnimating());
  withAnimation(Animation::linear(1), [&] { shown = false; });
  h.update();
  EXPECT_FALSE(h.find("new").exists());  // gone from the tree ...
  EXPECT_TRUE(h.host().isAnimating());   // ... but still fading out on screen
  // Taken before any time passes after the removal, so the outgoing square is still drawn; the
  // picture after 1.1 s must differ from it.
  const QImage mid = h.render(1);
  h.advance(1.1);
  EXPECT_FALSE(h.host().isAnimating());
  const QImage end = h.render(1);
  EXPECT_NE(mid, end);
}

TEST(Transitions, CombinedAndAsymmetricSides) {
  // The insertion side holds just the move, while the removal side must carry both combined
  // effects and no edge.
  const Transition t = Transition::asymmetric(Transition::move(Edge::bottom), Transition::fade().combined(Transition::scaled(0.5)));
  EXPECT_EQ(t.forInsertion().moveEdge, Edge::bottom);
  EXPECT_FALSE(t.forRemoval().moveEdge.has_value());
  EXPECT_EQ(t.forRemoval().opacity, 0);
  EXPECT_EQ(t.forRemoval().scale, 0.5);
}

TEST(Timeline, PassesComeOnlyWhileItIsOnScreen) {
  // The schedule starts at 0 with a period of 0.5 s, so 1000 falls exactly on a tick and the
  // number of later ticks is predictable.
  platform::Clock::setFixed(platform::Date::fromReferenceSeconds(1000));
  int builds = 0;
  auto timeline = [&] {
    return TimelineView(TimelineSchedule::periodic(platform::Date::fromReferenceSeconds(0), 0.5), [&](const TimelineContext &) {
      ++builds;
      return Box(50, 50);
    });
  };
  ui::testing::Harness h(ScrollView(VStack(0, {timeline(), Box(100, 1000)})), {100, 200});
  // Builds from the first pass are left out. The next 1.05 s cover the ticks at 1000.5 and 1001.0,
  // hence at least two more.
  const int before = builds;
  h.advance(1.05);
  EXPECT_GE(builds - before, 2);
  // Scrolled away: the timeline asks for nothing more.
  h.scroll({50, 100}, {0, -500});
  const int away = builds;
  // Two seconds on screen would bring about four ticks; one build is tolerated for a pass already
  // asked for.
  h.advance(2.0);
  EXPECT_LE(builds - away, 1);
  // The clock is shared by the whole process, so a fixed time left in place would reach the tests
  // that follow.
  platform::Clock::useSystem();
}

TEST(Timeline, ContextDateFollowsTheClockAndReduceMotionIsReadable) {
  platform::Clock::setFixed(platform::Date::fromReferenceSeconds(100));
  std::vector<double> dates;
  bool reduce = false;
  struct Reader : Component<Reader> {
    bool *reduce;
    std::vector<double> *dates;
    View body(Context &ctx) const {
      *reduce = ctx.environment<ReduceMotionKey>();
      if (*reduce) return Box(10, 10);
      auto *d = dates;
      // Captures a copy of the pointer instead of the component, so the closure does not depend on
      // the component object that made it.
      return TimelineView(TimelineSchedule::animation(0.25), [d](const TimelineContext &t) {
        d->push_back(t.date.timeIntervalSinceReferenceDate());
        return Box(10, 10);
      });
    }
  };
  ui::testing::Harness h(Reader{{}, &reduce, &dates}, {50, 50});
  h.advance(1.0);
  // A 0.25 s interval over one second gives at least four dates.
  ASSERT_GE(dates.size(), 4u);
  EXPECT_NEAR(dates.back() - dates.front(), 1.0, 0.3);
  h.host().setReduceMotion(true);
  h.update();
  const size_t count = dates.size();
  h.advance(1.0);
  EXPECT_TRUE(reduce);
  // With reduced motion body returns a plain box, so no timeline is left to add dates.
  EXPECT_EQ(dates.size(), count);
  platform::Clock::useSystem();
}

}  // namespace
