// What a friend's habit icon opens, by the icon's kind and habit id.
#include "Social/Screens/FriendHabitDestination.h"

#include "Habits/Screens/FilterHistoryPages.h"
#include "Habits/Screens/HabitDetailView.h"
#include "Health/Screens/SleepGoalPage.h"

#include "platform/core/Calendar.h"
#include "platform/core/Date.h"
#include "support/ZoneScope.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// The page a destination is, when it is one of type T.
template <class T>
const T *pageOf(const std::optional<ui::View> &view) {
  // An empty destination and a page of another type both come back as null, so a caller that must
  // tell them apart checks has_value() itself.
  if (!view) return nullptr;
  // The cast succeeds only for a primitive that wraps exactly T. The pointer returned leads into
  // the view's own primitive, so the view has to stay alive while it is used.
  const auto *custom = dynamic_cast<const ui::detail::CustomPrimitive<T> *>(view->primitive().get());
  return custom ? &custom->value() : nullptr;
}

// Written in upper case, while the tests ask with kReading.toLower(), so a lookup that compared
// ids by exact text would miss the habit.
const QString kReading = QStringLiteral("6F1C2A9E-0B7D-4C1E-9A51-3D2B8E4F7A10");
const QString kOther = QStringLiteral("0D3E5B7A-1C2F-4E6D-8B9A-7F1E2D3C4B5A");

FriendHabit friendHabit(const QString &id, const QString &name) {
  FriendHabit h;
  h.id = id;
  h.templateName = name;
  return h;
}

// hoursAfter counts from midnight at the start of March 19 and may run past that day: 9 is 09:00
// on the 19th, 32 is 08:00 on the 20th.
DayRecording recording(const QString &id, const QString &habitId, double hoursAfter) {
  const platform::Date start = platform::Calendar::date(2026, 3, 19, 0, 0)->addingTimeInterval(hoursAfter * 3600);
  return {id, habitId, QStringLiteral("Reading"), start, start.addingTimeInterval(600)};
}

HabitPeriodScore score(HabitObjectKind kind, const QString &id) {
  HabitPeriodScore s;
  s.habit.kind = kind;
  s.habit.id = id;
  return s;
}

class FriendHabitDestinationTest : public ::testing::Test {
 protected:
  testing_support::ZoneScope zone{"UTC"};
  void SetUp() override {
    // Has to come before the dates below are computed: the zone member has just switched to UTC,
    // and they must be worked out in it.
    platform::Calendar::timeZoneMayHaveChanged();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 20, 15, 0));
    card.name = QStringLiteral("Ada");
    card.userId = QStringLiteral("ada-id");
    // The order matters: the sleep habit stands at index 1, and ByKindAndId erases it by that
    // position. "journal-1" is the one id that is no UUID.
    card.habits = {friendHabit(QStringLiteral("7A0B1C2D-3E4F-4A5B-8C6D-7E8F9A0B1C2D"), QStringLiteral("Healthy Tech")),
                   friendHabit(QStringLiteral("1B2C3D4E-5F6A-4B7C-8D9E-0F1A2B3C4D5E"), QStringLiteral("Wake Up at 7")),
                   friendHabit(kReading, QStringLiteral("Reading")),
                   friendHabit(QStringLiteral("journal-1"), QStringLiteral("Journal"))};
    DayReport yesterday;
    yesterday.day = QStringLiteral("2026-03-19");
    // Oldest first, with another habit's recording in the middle, so both the sorting and the
    // filtering show in the result. The first carries Reading's id in lower case, the third in
    // upper case.
    yesterday.recordings = {recording(QStringLiteral("r-9"), kReading.toLower(), 9),
                            recording(QStringLiteral("other"), kOther, 10),
                            recording(QStringLiteral("r-11"), kReading, 11)};
    DayReport today;
    today.day = QStringLiteral("2026-03-20");
    today.recordings = {recording(QStringLiteral("r-today"), kReading.toLower(), 32)};
    // The report of yesterday sets no amount, so the 750 expected on the habit page comes from
    // today's.
    today.waterMilliliters = 750;
    card.reports = {yesterday, today};
    FilterDeviceShareStatus device;
    device.deviceId = QStringLiteral("ada-laptop");
    card.devices = {device};
    FilterStatusEvent event;
    event.deviceId = device.deviceId;
    card.history = {event, event};
  }
  void TearDown() override {
    platform::Clock::useSystem();
    platform::Calendar::timeZoneMayHaveChanged();
  }
  FriendCardData card;
};

TEST_F(FriendHabitDestinationTest, ByKindAndId) {
  enum class Page { none, filter, sleep, habit };
  struct Case {
    const char *what;
    HabitObjectKind kind;
    QString id;
    bool withoutSleepHabit;
    Page page;
    QString habitName;  // the habit the sleep or habit page is about
  };
  // Tech use goes by kind whatever the id. Sleep does too while the card holds a sleep habit, and
  // falls back to the id only without one. The other kinds here go by id alone.
  const Case cases[] = {
      {"tech use whatever the id", HabitObjectKind::techUse, QStringLiteral("not-hers"), false, Page::filter, {}},
      {"sleep: her first sleep habit", HabitObjectKind::sleep, QStringLiteral("whatever"), false, Page::sleep,
       QStringLiteral("Wake Up at 7")},
      {"sleep without a sleep habit: the habit of that id", HabitObjectKind::sleep, kReading.toLower(), true,
       Page::habit, QStringLiteral("Reading")},
      {"sleep without a sleep habit or that id", HabitObjectKind::sleep, kOther.toLower(), true, Page::none, {}},
      {"another kind: the habit of that id", HabitObjectKind::reading, kReading.toLower(), false, Page::habit,
       QStringLiteral("Reading")},
      {"an id that is no UUID", HabitObjectKind::writing, QStringLiteral("journal-1"), false, Page::habit,
       QStringLiteral("Journal")},
      {"an id she has no habit of", HabitObjectKind::reading, kOther.toLower(), false, Page::none, {}},
  };
  for (const Case &c : cases) {
    // A copy for each case, so the habit erased for one is back for the next.
    FriendCardData data = card;
    if (c.withoutSleepHabit) data.habits.erase(data.habits.begin() + 1);
    const std::optional<ui::View> page = friendHabitDestination(score(c.kind, c.id), data);
    // Needed beside the type checks: a page of some fourth type would leave all three pointers
    // null and pass for Page::none.
    EXPECT_EQ(page.has_value(), c.page != Page::none) << c.what;
    const auto *filter = pageOf<FilterDetailView>(page);
    const auto *sleep = pageOf<SleepGoalPage>(page);
    const auto *habit = pageOf<HabitDetailView>(page);
    ASSERT_EQ(filter != nullptr, c.page == Page::filter) << c.what;
    ASSERT_EQ(sleep != nullptr, c.page == Page::sleep) << c.what;
    ASSERT_EQ(habit != nullptr, c.page == Page::habit) << c.what;
    if (filter) {
      EXPECT_EQ(filter->name, QStringLiteral("Ada"));
      EXPECT_EQ(filter->ownerId, QStringLiteral("ada-id"));
      EXPECT_EQ(filter->devices.size(), 1u);
      EXPECT_EQ(filter->history.size(), 2u);
      EXPECT_FALSE(filter->isSelf);
      EXPECT_EQ(filter->liveSelfOn, std::nullopt);
    }
    if (sleep) {
      EXPECT_EQ(sleep->habit.templateName.toStdString(), c.habitName.toStdString()) << c.what;
      EXPECT_EQ(sleep->ownerId, QStringLiteral("ada-id"));
      EXPECT_EQ(sleep->publishedReports, data.reports);
    }
    if (habit) {
      ASSERT_TRUE(habit->providedHabit) << c.what;
      EXPECT_EQ(habit->providedHabit->templateName.toStdString(), c.habitName.toStdString()) << c.what;
      EXPECT_TRUE(habit->isReadOnly) << c.what;
      // The water amount reaches the page whatever the habit: the Journal and Reading cases both
      // expect it.
      EXPECT_EQ(habit->publishedWaterMilliliters, std::optional<qint64>(750)) << c.what;
    }
  }
}

TEST_F(FriendHabitDestinationTest, TheHabitPageGetsThatHabitsRecordingsNewestFirst) {
  const auto page = friendHabitDestination(score(HabitObjectKind::reading, kReading.toLower()), card);
  const auto *habit = pageOf<HabitDetailView>(page);
  ASSERT_TRUE(habit);
  EXPECT_EQ(habit->habitId, QUuid(kReading));
  std::vector<std::string> ids;
  // The card's recordings start at 9, 10, 11 and 32 hours; the one at 10 belongs to kOther, which
  // leaves 32, 11, 9.
  for (const DayRecording &r : habit->publishedRecordings) ids.push_back(r.id.toStdString());
  // Recordings of another habit stay out; one whose id differs only in case is hers.
  EXPECT_EQ(ids, (std::vector<std::string>{"r-today", "r-11", "r-9"}));

  // "journal-1" finds its habit by text but parses to no QUuid, so the page opens without a
  // habitId and with no recordings.
  const auto journal = friendHabitDestination(score(HabitObjectKind::writing, QStringLiteral("journal-1")), card);
  ASSERT_TRUE(pageOf<HabitDetailView>(journal));
  EXPECT_EQ(pageOf<HabitDetailView>(journal)->habitId, std::nullopt);
  EXPECT_TRUE(pageOf<HabitDetailView>(journal)->publishedRecordings.empty());
}

}  // namespace
}  // namespace vantry
