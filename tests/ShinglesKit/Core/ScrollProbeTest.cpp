// The scroll probe's recording window, its counters and its report.
#include "ShinglesKit/core/ScrollPerfProbe.h"

#include <gtest/gtest.h>

namespace shingles {
namespace {

// The probe is one shared object for the whole process, so counters left by one test would show in
// the next. It is reset on both sides of each test, and the fixed clock makes a window's length
// come from advance() alone.
class ScrollProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(platform::Date::fromUnixSeconds(1'700'000'000));
    probe.resetForTesting();
  }
  void TearDown() override {
    probe.resetForTesting();
    platform::Clock::useSystem();
  }
  ScrollPerfProbe &probe = ScrollPerfProbe::shared();
};

TEST_F(ScrollProbe, AFreshProbeHasNothingToReport) {
  EXPECT_EQ(probe.reportText(), "Shingles scroll probe — nothing scrolled yet this launch");
  EXPECT_FALSE(probe.reportTextIfAny());
}

TEST_F(ScrollProbe, CountsOnlyInsideTheWindowAndOnlyDragsThatBegin) {
  // Noted before start(), so neither this build nor this drag may show in the totals below.
  probe.noteRowBodyBuild();
  probe.noteScrollPhase(ScrollPerfProbe::ScrollPhaseEvent::began);
  probe.start();
  probe.noteRowBodyBuild();
  probe.noteRowBodyBuild();
  probe.noteItemMapping();
  // Coasting and ending are phases of a drag already begun and add nothing to the drag count. The
  // two drags expected below are the later `began` and the noteScrollDrag() after it.
  probe.noteScrollPhase(ScrollPerfProbe::ScrollPhaseEvent::coasting);
  probe.noteScrollPhase(ScrollPerfProbe::ScrollPhaseEvent::ended);
  EXPECT_FALSE(probe.hasSamples());  // builds alone are no samples
  EXPECT_EQ(probe.reportText(), "Shingles scroll probe — nothing scrolled yet this launch");
  probe.noteScrollPhase(ScrollPerfProbe::ScrollPhaseEvent::began);
  probe.noteScrollDrag();
  platform::Clock::advance(12.34);
  probe.stop();
  probe.noteRowBodyBuild();
  probe.noteScrollDrag();

  EXPECT_EQ(probe.rowBodyBuilds, 2);
  EXPECT_EQ(probe.scrollDragEvents, 2);
  // No surface is set in this test, hence the "?", and 12.34 seconds print as 12.3s while
  // stoppedAfter keeps the full value.
  EXPECT_EQ(probe.reportTextIfAny(),
            "Shingles scroll probe — last ? scroll, 12.3s\n"
            "frames: not sampled on this platform\n"
            "list rebuilds 0 · row builds 2 · item mappings 1\n"
            "chat thread rebuilds 0 · pager settles 0 · page builds 0\n"
            "above the thread: overlay root 0 · panel 0 · sheet content 0 · composer 0\n"
            "drag events 2 · keyboard dismisses 0");

  // A second stop keeps the first window's length; a new start zeroes the counters.
  platform::Clock::advance(5);
  probe.stop();
  EXPECT_DOUBLE_EQ(probe.stoppedAfter, 12.34);
  probe.start();
  EXPECT_EQ(probe.rowBodyBuilds, 0);
  EXPECT_EQ(probe.stoppedAfter, 0);
}

TEST_F(ScrollProbe, AnOpenWindowSaysItIsStillRecordingAndItsTimeGrows) {
  // Set before start(), so opening a window must leave the surface's name in place.
  probe.surface = QStringLiteral("todo");
  probe.start();
  probe.noteScrollDrag();
  platform::Clock::advance(1.27);
  EXPECT_TRUE(probe.reportText().startsWith("Shingles scroll probe — last todo scroll, 1.3s (still recording)\n"));
  // 1.27 + 2 = 3.27 seconds, printed as 3.3s: an open window is measured afresh for each report.
  platform::Clock::advance(2);
  EXPECT_TRUE(probe.reportText().startsWith("Shingles scroll probe — last todo scroll, 3.3s (still recording)\n"));
}

}  // namespace
}  // namespace shingles
