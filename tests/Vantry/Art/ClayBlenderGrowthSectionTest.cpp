/*
 * Runs the blender growth section and the clay habit icon on harness time and tells their phases
 * apart by comparing rendered images. A small host component owns the optional playback start; the
 * section reads and writes it through a binding that also logs every write, and the fixture judges
 * from the last logged value whether a play is running. Images are captured at rest first, because
 * later phases are checked against them.
 */
#include "Art/ClayBlenderGrowthSection.h"
#include "Art/ClayObjectDrawings.h"
#include "Art/ClaySprout.h"

#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace art_blender_growth_test {
using namespace vantry;

using Start = std::optional<platform::Date>;

// The lab's part: it owns the playback start, and every write lands in `writes`.
struct GrowthLab : ui::Component<GrowthLab> {
  double fraction = 0.4;
  std::shared_ptr<std::vector<Start>> writes;
  ui::View body(ui::Context &ctx) const {
    const ui::State<Start> start = ctx.state(Start());
    // The callback captures this copy of the pointer, not the component, so it stays valid if the
    // component value is replaced.
    auto log = writes;
    const ui::Binding<Start> binding([start] { return *start; },
                                     [start, log](const Start &v) {
                                       log->push_back(v);
                                       start.set(v);
                                     });
    return ui::VStack({ClayBlenderGrowthSection(fraction, binding, 1.8), ui::Spacer()}).padding(16);
  }
};

class ClayBlenderGrowthSectionTest : public ::testing::Test {
 protected:
  // Members are built in this order: the clock and the log must exist before the harness, whose
  // root takes the log.
  FixedClock clock;
  std::shared_ptr<std::vector<Start>> writes = std::make_shared<std::vector<Start>>();
  ui::testing::Harness h{GrowthLab{{}, 0.4, writes}, {390, 640}};
  // A play begins with a write that holds a date and ends with an empty one; before any write
  // nothing is playing.
  bool playing() const { return !writes->empty() && writes->back().has_value(); }
};

TEST_F(ClayBlenderGrowthSectionTest, APressGrowsFromTheStartHoldsThenRests) {
  h.advance(0.1);
  ASSERT_TRUE(h.find("clay-icon-lab-blender-growth"));
  EXPECT_TRUE(matchesReference(h, "clay-blender-growth", {.scale = 2}));
  const QImage rest = h.render(1);

  h.tap(h.find("clay-icon-lab-play-growth"));
  h.advance(0.02);
  EXPECT_TRUE(playing());
  const QImage seed = h.render(1);
  EXPECT_NE(seed, rest) << "both players start from the seed";
  // Now 0.90 s after the press, about halfway through the growth.
  h.advance(0.88);
  const QImage half = h.render(1);
  EXPECT_NE(half, seed);
  EXPECT_NE(half, rest);
  h.advance(0.95);  // 1.85 s: grown
  const QImage grown = h.render(1);
  h.advance(0.05);  // 1.90 s: still held
  EXPECT_EQ(h.render(1), grown);
  EXPECT_TRUE(playing());
  h.advance(0.06);  // 1.96 s: the play's end has come
  EXPECT_FALSE(playing());
  EXPECT_EQ(h.render(1), rest) << "back at the resting growth";
  // One write for the start and one for the end; a repeated reset would show up here.
  EXPECT_EQ(writes->size(), 2u);
}

TEST_F(ClayBlenderGrowthSectionTest, AnEarlierPressEndsOnlyItsOwnPlay) {
  h.advance(0.1);
  const QImage rest = h.render(1);
  h.tap(h.find("clay-icon-lab-play-growth"));
  h.advance(1.0);
  h.tap(h.find("clay-icon-lab-play-growth"));
  h.advance(0.02);
  const QImage restarted = h.render(1);
  // This is 1.98 s after the first press but only 0.98 s into the second play. An end scheduled by
  // the first press that did not check which play it belongs to would clear the start here.
  h.advance(0.96);  // past the first press's end (1.95 s after it)
  EXPECT_TRUE(playing()) << "the newer play runs whole";
  EXPECT_NE(h.render(1), rest);
  EXPECT_NE(h.render(1), restarted);
  h.advance(1.0);  // past the second press's end
  EXPECT_FALSE(playing());
  EXPECT_EQ(h.render(1), rest);
}

TEST(HabitClayIcon, ProgressChangesAtOnceOrEaseOverOnePointFourSeconds) {
  FixedClock clock;
  const auto icon = [](bool animated, double fraction) {
    return ui::View(HabitClayIcon{{}, HabitObjectKind::other, fraction, animated, claySage(), ClayLeafLayout::neutral()})
        .frame(100, 100);
  };
  for (bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    ui::testing::Harness h(icon(animated, 0.9), {100, 100});
    h.advance(0.1);
    const QImage full = h.render(1);
    h.setRoot(icon(animated, 0.2));
    // Longer than the 1.4 s ease, so the drop to 0.2 has finished before the fraction rises again.
    h.advance(2);
    EXPECT_NE(h.render(1), full);
    h.setRoot(icon(animated, 0.9));
    h.advance(0.3);
    if (animated) EXPECT_NE(h.render(1), full) << "still easing";
    else EXPECT_EQ(h.render(1), full) << "at once";
    // 1.5 s in total since the change.
    h.advance(1.2);
    EXPECT_EQ(h.render(1), full) << "there after 1.4 s";
  }
}

TEST(HabitClayIcon, DrawsTheSproutTheKindsObjectOrNothing) {
  FixedClock clock;
  ui::Views row;
  for (HabitObjectKind kind : {HabitObjectKind::other, HabitObjectKind::walk, HabitObjectKind::mindfulness,
                               HabitObjectKind::water})
    for (double fraction : {0.0, 1.0})
      row.push_back(HabitClayIcon{{}, kind, fraction, false, claySage(), ClayLeafLayout::neutral()}.frame(80, 80));
  // Eight 80-point icons, seven 4-point gaps and 4 points of padding at each end make 676, which
  // is 4 + 8 * 84.
  ui::testing::Harness h(ui::HStack(ui::VerticalAlignment::center(), 4.0, std::move(row)).padding(4), {4 + 8 * 84, 88});
  h.update();
  EXPECT_TRUE(matchesReference(h, "habit-clay-icons", {.scale = 2}));
}

}  // namespace art_blender_growth_test
