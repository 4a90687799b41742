// The day bloom: samples, toggles and counts, the three drawings at a fixed
// time, their taps, and the gallery's controls.
#include "Art/BloomDayMeadowView.h"
#include "Art/BloomDayRadialViews.h"
#include "Art/HabitGalleries.h"
#include "Art/SceneKit/TodayPalette.h"

#include "support/ReferenceImages.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantry;

namespace {

// Hosts a drawing that takes a binding to a habit list: the list lives in this component's state,
// so a tap that writes through the binding rebuilds the body. The one template serves the radial,
// wreath and meadow drawings alike.
template <class Drawing>
struct DayBound : ui::Component<DayBound<Drawing>> {
  // Seeds the state only; toggles change the state and leave this list as it was.
  std::vector<BloomDayHabit> initial;
  // The test's window onto the state. The body dereferences it on each build, so it must be
  // non-null even in tests that never read it.
  std::shared_ptr<std::vector<BloomDayHabit>> seen;
  ui::View body(ui::Context &ctx) const {
    // The copy into seen happens while the body builds, so a test taps, advances the harness and
    // only then reads the new list.
    auto habits = ctx.state(initial);
    *seen = *habits;
    return Drawing{{}, habits.binding()};
  }
};

// Keeps the list's order, so comparing names checks the positions as well as the members.
std::vector<QString> namesOf(const std::vector<BloomDayHabit> &list) {
  std::vector<QString> out;
  for (const BloomDayHabit &h : list) out.push_back(h.name);
  return out;
}

}  // namespace

TEST(BloomDay, SamplesCountsAndToggles) {
  struct Row {
    int asked;
    size_t count;
  };
  // Requests are limited to 3 to 8 habits: 0 and 2 give 3, while 9 and 50 give 8.
  for (const Row &r : std::vector<Row>{{0, 3}, {2, 3}, {3, 3}, {6, 6}, {9, 8}, {50, 8}}) {
    const std::vector<BloomDayHabit> s = BloomDayHabit::samples(r.asked);
    ASSERT_EQ(s.size(), r.count) << r.asked;
    // Matching by name makes the rule hold at each size: with three habits only Sleep is done, and
    // from six on Write is done too.
    for (const BloomDayHabit &h : s) EXPECT_EQ(h.done, h.name == "Sleep" || h.name == "Write") << h.name.toStdString();
  }
  EXPECT_EQ(namesOf(BloomDayHabit::samples(3)), (std::vector<QString>{"Walk", "Sleep", "Move"}));
  EXPECT_EQ(BloomDayHabit::samples(8)[6].tint, ui::Color(0x8E / 255.0, 0x7C / 255.0, 0xC3 / 255.0));
  EXPECT_EQ(bloomDayVariantFromRaw(2), BloomDayVariant::meadow);
  // Raw values outside the variants give an empty optional instead of falling back to a variant.
  EXPECT_FALSE(bloomDayVariantFromRaw(3).has_value());
  EXPECT_FALSE(bloomDayVariantFromRaw(-1).has_value());

  // Three fewer and three more: only Sleep is done (Write came back undone);
  // one fewer keeps both and drops Teeth.
  std::vector<BloomDayHabit> list = BloomDayHabit::samples(6);
  // The result goes to its own list, so the walk below still starts from all six habits.
  const std::vector<BloomDayHabit> oneFewer = bloomDayHabitsWithCount(list, 5);
  EXPECT_EQ(namesOf(oneFewer), (std::vector<QString>{"Walk", "Sleep", "Move", "Water", "Write"}));
  EXPECT_TRUE(oneFewer[4].done);
  // Each step works on the previous result. Going to 4 removes Write along with its done mark, and
  // the step back to 5 adds a fresh, undone one.
  for (int n : {5, 4, 3, 4, 5, 6}) list = bloomDayHabitsWithCount(list, n);
  for (const BloomDayHabit &h : list) EXPECT_EQ(h.done, h.name == "Sleep") << h.name.toStdString();

  // Two habits with one id: the toggle flips the first only.
  std::vector<BloomDayHabit> twins = {BloomDayHabit::samples(3)[0], BloomDayHabit::samples(3)[0]};
  // The getter returns a copy and the setter replaces the whole list. Both lambdas hold twins by
  // reference, so twins must outlive the binding.
  const ui::Binding<std::vector<BloomDayHabit>> binding([&] { return twins; },
                                                        [&](const std::vector<BloomDayHabit> &v) { twins = v; });
  toggleBloomDayHabit(0, binding, 1.7, 0.72);
  // Both twins are Walk, which starts undone, so a single done mark shows that exactly one was
  // flipped.
  EXPECT_TRUE(twins[0].done);
  EXPECT_FALSE(twins[1].done);
}

TEST(BloomDay, DateLineAndCaption) {
  FixedClock clock;  // Wednesday 15 May 2024, in UTC and the C locale
  EXPECT_EQ(todayDateLine(), QStringLiteral("Wednesday, May 15"));
  // The caption is given in mixed case and looked up in capitals, because the view upper-cases it
  // itself.
  ui::testing::Harness h(DayWhisper{{}, QStringLiteral("The Meadow"), 10, todayInk()}, {200, 60});
  EXPECT_TRUE(h.findText(QStringLiteral("THE MEADOW")).node());
}

TEST(BloomDay, DrawingsAtAFixedTime) {
  FixedClock clock;
  struct Case {
    const char *reference;
    // Each DayBound instantiation is a different type; holding them as ui::View lets one table
    // carry all three.
    ui::View view;
  };
  auto seen = std::make_shared<std::vector<BloomDayHabit>>();
  const std::vector<BloomDayHabit> six = BloomDayHabit::samples(6);
  for (const Case &c : std::vector<Case>{
           {"day-bloom-radial", DayBound<BloomDayRadialView>{{}, six, seen}},
           {"day-bloom-wreath", DayBound<BloomDayWreathView>{{}, six, seen}},
           {"day-bloom-meadow", DayBound<BloomDayMeadowView>{{}, six, seen}},
       }) {
    ui::testing::Harness h(c.view, {600, 500});
    h.advance(0.1);
    EXPECT_TRUE(matchesReference(h, c.reference, {.scale = 2})) << c.reference;
  }
}

TEST(BloomDay, EmptyListsDrawOnlyThePaperAndTheirCounts) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomDayHabit>>();
  {
    // The second empty braces are the habit list. With no habits the count must still be drawn, as
    // 0 OF 0.
    ui::testing::Harness h(DayBound<BloomDayMeadowView>{{}, {}, seen}, {600, 500});
    h.advance(0.1);
    EXPECT_TRUE(h.findText(QStringLiteral("0 OF 0 IN BLOOM")).node());
  }
  {
    ui::testing::Harness h(DayBound<BloomDayWreathView>{{}, {}, seen}, {600, 500});
    h.advance(0.1);
    EXPECT_TRUE(h.findText(QStringLiteral("0 OF 0")).node());
  }
  {
    ui::testing::Harness h(DayBound<BloomDayRadialView>{{}, {}, seen}, {600, 500});
    h.advance(0.1);
    // The radial drawing shows a bare figure, without the OF wording of the other two.
    EXPECT_TRUE(h.findText(QStringLiteral("0")).node());
  }
}

TEST(BloomDay, MeadowStemsFlowersAndLabelsShareOneSizeWhateverTheBottomInset) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomDayHabit>>();
  ui::testing::Harness h(DayBound<BloomDayMeadowView>{{}, BloomDayHabit::samples(6), seen}, {600, 500});
  // Set before the harness advances, so the layout checked below already has the inset.
  h.host().setSafeAreaInsets(ui::EdgeInsets(0, 0, 34, 0));
  h.advance(0.1);
  // Stem geometry depends on the time, so the test must use the same fixed clock as the drawing.
  const double t = platform::Date::now().timeIntervalSinceReferenceDate();
  for (const BloomDayHabit &x : *seen) {
    // The drawing's height is what the inset leaves, 500 - 34 = 466, which puts the label centres
    // at 466 - 16 = 450.
    const BloomStemGeometry s = BloomDayMeadowView::stemGeometry(x, *seen, 600, 500 - 34, t);
    const QRectF label = h.findText(x.name.toUpper()).frame();
    EXPECT_NEAR(label.center().x(), s.base.x(), 1) << x.name.toStdString();
    EXPECT_NEAR(label.center().y(), 500 - 34 - 16, 1) << x.name.toStdString();
    // Compares the flower's laid-out centre with the computed stem head; a flower laid out for the
    // full 500 points would part from its stem.
    EXPECT_LT(QLineF(h.find(QStringLiteral("day-bloom-flower-%1").arg(x.id)).frame().center(), s.head).length(), 1)
        << x.name.toStdString();
  }
  EXPECT_TRUE(matchesReference(h, "day-bloom-meadow-bottom-inset", {.scale = 2}));
}

TEST(BloomDay, MeadowFlowerTapsAndTheLaterFlowerOnTop) {
  FixedClock clock;
  auto seen = std::make_shared<std::vector<BloomDayHabit>>();
  // Eight habits in 200 points: the flowers overlap, the later one takes the tap.
  ui::testing::Harness h(DayBound<BloomDayMeadowView>{{}, BloomDayHabit::samples(8), seen}, {200, 500});
  h.advance(0.1);
  const double t = platform::Date::now().timeIntervalSinceReferenceDate();
  // Eight habits in 200 points have 25 points each on average, yet a flower keeps a size of 40,
  // hence the overlap.
  EXPECT_DOUBLE_EQ(BloomDayMeadowView::stemGeometry((*seen)[0], *seen, 200, 500, t).size, 40);
  // The neighbours with the closest heads, and a point both their tap circles
  // (1.15 S + 8 = 54 points, less the pulse) cover.
  int k = 0;
  double nearest = 1e9;
  for (int i = 0; i + 1 < 8; ++i) {
    const double d = QLineF(BloomDayMeadowView::stemGeometry((*seen)[i], *seen, 200, 500, t).head,
                            BloomDayMeadowView::stemGeometry((*seen)[i + 1], *seen, 200, 500, t).head)
                         .length();
    // The comma keeps both assignments under the if, so k always names the pair that set nearest.
    if (d < nearest) nearest = d, k = i;
  }
  // Takes each tap radius as 52, a little under 54 for the pulse. With heads less than 104 apart,
  // their midpoint lies within 52 of both.
  ASSERT_LT(nearest, 2 * 52);
  const QPointF between = 0.5 * (BloomDayMeadowView::stemGeometry((*seen)[k], *seen, 200, 500, t).head +
                                 BloomDayMeadowView::stemGeometry((*seen)[k + 1], *seen, 200, 500, t).head);
  // A copy, since the tap's rebuild overwrites what seen points to.
  const std::vector<BloomDayHabit> before = *seen;
  h.tap(between);
  h.advance(0.1);
  // The earlier flower must stay unchanged: one tap reaches one flower, even where two cover the
  // point.
  EXPECT_EQ((*seen)[k].done, before[k].done);
  EXPECT_NE((*seen)[k + 1].done, before[k + 1].done);
}

TEST(BloomDayGallery, ControlsCountsAndVariants) {
  FixedClock clock;
  ui::testing::Harness h(HabitBloomDayGalleryView{}, {860, 900});
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("PRESSED BLOOM")).node());
  EXPECT_TRUE(h.findText(QStringLiteral("6 HABITS")).node());
  // The gallery opens on the first of its three variants and does not wrap round, so there is no
  // previous one.
  EXPECT_FALSE(h.find("day-bloom-gallery-previous").isEnabled());
  EXPECT_TRUE(h.find("day-bloom-gallery-next").isEnabled());
  EXPECT_TRUE(matchesReference(h, "day-bloom-gallery", {.scale = 2}));

  // Going down to the minimum of 3 also matters later: it drops Write, which returns undone, so
  // the wreath counts one done and not two.
  for (int i = 0; i < 3; ++i) h.tap(h.find("day-bloom-gallery-fewer"));
  EXPECT_TRUE(h.findText(QStringLiteral("3 HABITS")).node());
  EXPECT_FALSE(h.find("day-bloom-gallery-fewer").isEnabled());
  for (int i = 0; i < 3; ++i) h.tap(h.find("day-bloom-gallery-more"));
  EXPECT_TRUE(h.findText(QStringLiteral("6 HABITS")).node());

  // The wreath counts one done (Sleep); a petal toggled there stays toggled in the meadow.
  h.tap(h.find("day-bloom-gallery-next"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("THE WREATH")).node());
  EXPECT_TRUE(h.find("day-bloom-gallery-previous").isEnabled());
  EXPECT_TRUE(h.find("day-bloom-gallery-next").isEnabled());
  EXPECT_TRUE(h.findText(QStringLiteral("1 OF 6")).node());
  // Petal 0 is Walk, undone until now, so the count rises from 1 to 2.
  h.tap(h.find("day-bloom-petal-0"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("2 OF 6")).node());
  h.tap(h.find("day-bloom-gallery-next"));
  h.advance(0.1);
  EXPECT_TRUE(h.findText(QStringLiteral("THE MEADOW")).node());
  EXPECT_FALSE(h.find("day-bloom-gallery-next").isEnabled());
  // The same 2 in another drawing shows that the variants share one habit list.
  EXPECT_TRUE(h.findText(QStringLiteral("2 OF 6 IN BLOOM")).node());
  // Two taps take 6 habits to the maximum of 8, where the button is disabled.
  for (int i = 0; i < 2; ++i) h.tap(h.find("day-bloom-gallery-more"));
  EXPECT_FALSE(h.find("day-bloom-gallery-more").isEnabled());
}
