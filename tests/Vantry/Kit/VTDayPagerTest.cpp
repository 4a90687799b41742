#include "Kit/VTDayPager.h"

#include "platform/core/Calendar.h"
#include "platform/ui/Color.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Text.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace kit_day_pager_test {
using namespace vantry;
using platform::Calendar::addingDays;
using platform::Calendar::dayKey;

constexpr double kPagerWidth = 360;

struct PagerRecord {
  std::optional<platform::Date> shown;
  ui::Binding<std::optional<platform::Date>> binding;
  std::vector<QString> appeared;
};

struct PagerHost : ui::Component<PagerHost> {
  std::vector<platform::Date> days;
  std::shared_ptr<PagerRecord> r;
  ui::View body(ui::Context &ctx) const {
    const ui::State<std::optional<platform::Date>> shown = ctx.state(std::optional<platform::Date>());
    r->shown = *shown;
    r->binding = shown.binding();
    auto rec = r;
    return VTDayPager(days, shown.binding(), [rec](platform::Date d) { rec->appeared.push_back(dayKey(d)); },
                      [](platform::Date d) {
                        return ui::ZStack({ui::Color(0.8, 0.85, 0.9),
                                           ui::Text(dayKey(d)).accessibilityIdentifier(QStringLiteral("page-") + dayKey(d))})
                            .frame(std::nullopt, 300);
                      });
  }
};

class DayPagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::setFixed(*platform::Calendar::date(2024, 5, 15, 13, 30));
    today = platform::Calendar::startOfDay(platform::Date::now());
    for (int i = -3; i <= 3; ++i) week.push_back(addingDays(today, i));
  }
  void TearDown() override {
    harness.reset();
    platform::Clock::useSystem();
  }
  ui::testing::Harness &host(std::vector<platform::Date> days) {
    harness = std::make_unique<ui::testing::Harness>(PagerHost{{}, std::move(days), r}, QSizeF(kPagerWidth, 400));
    return *harness;
  }
  // The day whose page fills the pager, or empty.
  QString pageInView() const {
    for (int i = -12; i <= 5; ++i) {
      const QString key = dayKey(addingDays(today, i));
      const auto page = harness->find(QStringLiteral("page-") + key);
      if (page && page.frame().center().x() > 0 && page.frame().center().x() < kPagerWidth) return key;
    }
    return {};
  }
  bool backButtonShown() const { return bool(harness->findText("Back to today")); }

  platform::Date today;
  std::vector<platform::Date> week;
  std::shared_ptr<PagerRecord> r = std::make_shared<PagerRecord>();
  std::unique_ptr<ui::testing::Harness> harness;
};


TEST_F(DayPagerTest, LandsOnTodayOnceShortlyAfterAppearing) {
  auto &h = host(week);
  EXPECT_EQ(pageInView(), dayKey(week.front()));
  h.advance(0.1);
  EXPECT_EQ(pageInView(), dayKey(week.front()));
  EXPECT_FALSE(r->shown) << "the first page is where the pager starts, not a day the user chose";
  EXPECT_FALSE(backButtonShown());
  h.advance(0.05);
  EXPECT_EQ(pageInView(), dayKey(today));
  EXPECT_FALSE(backButtonShown());
  EXPECT_NE(std::find(r->appeared.begin(), r->appeared.end(), dayKey(today)), r->appeared.end());
  EXPECT_TRUE(matchesReference(h, "day-pager-today"));
}

TEST_F(DayPagerTest, AnotherDayShowsBackToTodayWhichScrollsBack) {
  auto &h = host(week);
  h.advance(0.3);
  r->binding.set(addingDays(today, -1));
  h.advance(1);
  EXPECT_EQ(pageInView(), dayKey(addingDays(today, -1))) << "setting the day from outside moves the pager";
  ASSERT_TRUE(backButtonShown());
  EXPECT_TRUE(matchesReference(h, "day-pager-back"));
  h.tap(h.findText("Back to today"));
  h.advance(1);
  ASSERT_TRUE(r->shown);
  EXPECT_TRUE(platform::Calendar::isSameDay(*r->shown, today));
  EXPECT_EQ(pageInView(), dayKey(today));
  EXPECT_FALSE(backButtonShown());
}

TEST_F(DayPagerTest, BackToTodayReachesTodayFromFarAway) {
  auto &h = host(week);
  h.advance(0.3);
  for (int i = 0; i < 3; ++i) {
    h.scroll(QPointF(kPagerWidth / 2, 150), QPointF(kPagerWidth, 0));
    h.advance(0.6);
  }
  ASSERT_EQ(pageInView(), dayKey(week.front()));
  h.tap(h.findText("Back to today"));
  h.advance(1);
  EXPECT_EQ(pageInView(), dayKey(today));
  EXPECT_FALSE(backButtonShown());
}

TEST_F(DayPagerTest, PagingWritesTheDayInView) {
  auto &h = host(week);
  h.advance(0.3);
  h.scroll(QPointF(kPagerWidth / 2, 150), QPointF(-kPagerWidth, 0));
  h.advance(1);
  const QString next = dayKey(addingDays(today, 1));
  EXPECT_EQ(pageInView(), next);
  ASSERT_TRUE(r->shown);
  EXPECT_EQ(dayKey(*r->shown), next);
  EXPECT_TRUE(backButtonShown());
  EXPECT_NE(std::find(r->appeared.begin(), r->appeared.end(), next), r->appeared.end());

  h.scroll(QPointF(kPagerWidth / 2, 150), QPointF(kPagerWidth, 0));
  h.advance(1);
  EXPECT_EQ(pageInView(), dayKey(today));
  EXPECT_FALSE(backButtonShown());
}

TEST_F(DayPagerTest, NoShownDayMeansNoButtonWhateverThePage) {
  auto &h = host(week);
  h.advance(0.3);
  r->binding.set(std::nullopt);
  h.advance(0.3);
  EXPECT_FALSE(backButtonShown());
}

TEST_F(DayPagerTest, EmptyListShowsNothingAndStillLands) {
  auto &h = host({});
  h.advance(0.5);
  EXPECT_EQ(pageInView(), QString());
  EXPECT_TRUE(r->appeared.empty());
}

TEST_F(DayPagerTest, TodayMissingFromTheDaysLeavesThePageWhereItIs) {
  std::vector<platform::Date> past;
  for (int i = -10; i <= -6; ++i) past.push_back(addingDays(today, i));
  auto &h = host(past);
  h.advance(0.3);
  r->binding.set(past[1]);
  h.advance(1);
  EXPECT_EQ(pageInView(), dayKey(past[1]));
  ASSERT_TRUE(backButtonShown());
  h.tap(h.findText("Back to today"));
  h.advance(1);
  EXPECT_FALSE(backButtonShown()) << "the day in view is set to today, though its page is missing";
  EXPECT_EQ(pageInView(), dayKey(past[1]));
}

}  // namespace kit_day_pager_test
