// The sample habit's detail page: the moon icon's outline, and each kind's
// control sending its change through `apply`.
#include "Art/PaperHabitDetailPage.h"

#include "platform/ui/Testing.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vantry;

namespace paper_detail_test {

// A gallery's share of the page: its habits and the changes it was sent.
struct Gallery {
  std::vector<PaperHabit> habits = PaperHabit::samples(7);
  RingTransitions transitions;
  std::vector<double> applied;

  PaperHabitDetailPage page(qint64 id) {
    return {{}, id, {[this] { return habits; }, [this](const std::vector<PaperHabit> &h) { habits = h; }},
            [this](qint64 habit, double f) {
              applied.push_back(f);
              applyHabitFraction(habits, transitions, habit, f, platform::Date::now());
            }};
  }
};

}  // namespace paper_detail_test

using namespace paper_detail_test;

TEST(PaperHabitDetailPage, MoonPhaseOutline) {
  EXPECT_TRUE(moonPhasePath(50, 50, 44, 0.01).isEmpty());
  EXPECT_FALSE(moonPhasePath(50, 50, 44, 0.011).isEmpty());
  EXPECT_EQ(moonPhasePath(50, 50, 44, 0.99).boundingRect(), QRectF(6, 6, 88, 88));
  const QRectF half = moonPhasePath(50, 50, 44, 0.5).boundingRect();  // lit on the right
  EXPECT_NEAR(half.left(), 50, 1e-6);
  EXPECT_NEAR(half.right(), 94, 1e-6);
}

TEST(PaperHabitDetailPage, SimpleButtonFlipsTheHabit) {
  auto gallery = std::make_shared<Gallery>();
  ui::testing::Harness h(gallery->page(0), {400, 700});  // Walk, done
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("100% today")).exists());
  EXPECT_TRUE(h.findText(QString::fromUtf8("Kept once a day — done or not.")).exists());
  h.tap(h.findText(QStringLiteral("Mark not done")));
  h.update();
  ASSERT_FALSE(gallery->applied.empty());
  EXPECT_DOUBLE_EQ(gallery->applied.back(), 0);
  EXPECT_DOUBLE_EQ(gallery->transitions.at(0).from, 1);
  EXPECT_TRUE(h.findText(QStringLiteral("Mark done")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("0% today")).exists());
}

TEST(PaperHabitDetailPage, SleepHalvesAndFilterShare) {
  auto gallery = std::make_shared<Gallery>();
  {
    ui::testing::Harness h(gallery->page(1), {400, 700});  // Sleep at 0.5: bed kept
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("50% today")).exists());
    EXPECT_TRUE(matchesReference(h, "paper-habit-detail-sleep", {.scale = 2}));
    h.tap(h.findLabel(QStringLiteral("Wake on time")));
    h.update();
    ASSERT_FALSE(gallery->applied.empty());
    EXPECT_DOUBLE_EQ(gallery->applied.back(), 1.0);
    h.tap(h.findLabel(QStringLiteral("Bed on time")));
    h.update();
    EXPECT_DOUBLE_EQ(gallery->applied.back(), 0.5);
  }
  {
    ui::testing::Harness h(gallery->page(3), {400, 700});  // Tech use at 0.82
    h.update();
    EXPECT_TRUE(h.findText(QStringLiteral("82% of today")).exists());
    EXPECT_TRUE(h.findText(QStringLiteral("82% today")).exists());
  }
  {
    ui::testing::Harness h(gallery->page(99), {400, 700});  // no such habit: nothing but the page
    h.update();
    EXPECT_FALSE(h.findText(QStringLiteral("0% today")).exists());
  }
}

// A sleep habit with a quarter kept reads "half" elsewhere, yet its bed half is
// not on; dragging the filter's slider to the start applies values down to 0.
TEST(PaperHabitDetailPage, QuarterSleepAndSliderDrag) {
  auto gallery = std::make_shared<Gallery>();
  gallery->habits[1].fraction = 0.25;
  {
    ui::testing::Harness h(gallery->page(1), {400, 700});
    h.update();
    const auto switchValue = [&](const char *label) {
      const auto found = h.findAll([&](const ui::testing::Element &e) {
        return e.label() == QLatin1String(label) && !e.value().isEmpty();
      });
      return found.empty() ? QString() : found.front().value();
    };
    EXPECT_EQ(switchValue("Bed on time"), QStringLiteral("0"));
    EXPECT_EQ(switchValue("Wake on time"), QStringLiteral("0"));
    EXPECT_TRUE(gallery->applied.empty()) << "appearing applies nothing";
  }
  ui::testing::Harness h(gallery->page(3), {400, 700});  // Tech use at 0.82
  h.update();
  const auto slider = h.findAll([](const ui::testing::Element &e) { return e.value() == QStringLiteral("0.82"); });
  ASSERT_FALSE(slider.empty());
  const QRectF track = slider.back().frame();
  h.drag(QPointF(track.left() + 0.82 * track.width(), track.center().y()), QPointF(track.left() - 40, track.center().y()));
  h.update();
  ASSERT_GE(gallery->applied.size(), 2u) << "every step of the drag is applied";
  EXPECT_DOUBLE_EQ(gallery->applied.back(), 0);
  EXPECT_DOUBLE_EQ(gallery->habits[3].fraction, 0);
  EXPECT_TRUE(h.findText(QStringLiteral("0% of today")).exists());
}
