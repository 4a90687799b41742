// The friends page's period card (icon grid, chat header, buy menu, unseen
// note) and its day calendar, drawn in UTC and the C locale on a fixed clock.
#include "Kit/UnreadCountBadge.h"
#include "Social/Screens/FriendsDayCalendar.h"
#include "Social/Screens/HabitPeriodIconsRow.h"

#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"
#include "support/ClayStills.h"
#include "support/ReferenceImages.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

// The result is dereferenced unchecked, so callers must pass a day and time that exist. In 2026, 1
// June is a Monday and 10 June a Wednesday.
platform::Date juneAt(int day, int hour = 0, int minute = 0) {
  return *platform::Calendar::date(2026, 6, day, hour, minute);
}

// Every day of the period is eligible here, so a habit is short of its goal whenever held is below
// days.
HabitPeriodScore rowScore(const QString &name, HabitObjectKind kind, qint64 held, qint64 days) {
  HabitPeriodScore s;
  s.habit.id = name.toUpper();  // ids reach the row in any case
  s.habit.name = name;
  s.habit.kind = kind;
  s.habit.colorHex = QStringLiteral("879C73");
  s.daysHeld = held;
  s.daysEligible = days;
  s.daysInPeriod = days;
  return s;
}

// One slot for each case the row tells apart: days missed, no score, all days held, a filter
// judged by coverage, and unknown data. The order matters, as a test below takes the filter habit
// by its index, 3.
std::vector<FriendsHabitSlot> weekSlots() {
  HabitPeriodScore tech = rowScore(QStringLiteral("Healthy Tech"), HabitObjectKind::techUse, 6, 7);
  // Just under the 0.999 that a test below accepts as covered.
  tech.avgFilterCoverage = 0.9985;
  tech.avgFilterOffSeconds = 300;
  HabitPeriodScore sleep = rowScore(QStringLiteral("Sleep"), HabitObjectKind::sleep, 0, 7);
  sleep.isUnknown = true;
  return {{QStringLiteral("READING"), rowScore(QStringLiteral("Reading"), HabitObjectKind::reading, 5, 7)},
          {QStringLiteral("gap"), std::nullopt},
          {QStringLiteral("WALK"), rowScore(QStringLiteral("Walk"), HabitObjectKind::walk, 7, 7)},
          {QStringLiteral("HEALTHY TECH"), tech},
          {QStringLiteral("SLEEP"), sleep}};
}

class PeriodViewsTest : public ::testing::Test {
 protected:
  // A failed load ends the test here, before its body runs, so no picture is compared without the
  // stills.
  void SetUp() override { ASSERT_TRUE(vantry_test::loadAllClayStills()); }
  // The standard defaults are shared by the whole process. Without this, the column count stored
  // by one test would reach the tests after it.
  void TearDown() override { platform::UserDefaults::standard().remove(QStringLiteral("friends.gridColumns")); }
  // Wednesday 10 June, 15:00. The "today" of the calendar and the times in the chat header are
  // checked against this moment, so changing it means changing those expectations too.
  FixedClock clock{juneAt(10, 15)};
};

TEST_F(PeriodViewsTest, GridMetricsAndMissedHabits) {
  using M = HabitPeriodIconsRow::GridMetrics;
  // The first figure is the argument held between 2 and 4: 1 becomes 2, 3 stays and 9 becomes 4.
  // The other two shrink as it grows.
  EXPECT_EQ(HabitPeriodIconsRow::gridMetrics(1), (M{2, 112, 14}));
  EXPECT_EQ(HabitPeriodIconsRow::gridMetrics(3), (M{3, 86, 13}));
  EXPECT_EQ(HabitPeriodIconsRow::gridMetrics(9), (M{4, 64, 12}));

  HabitPeriodIconsRow row;
  row.slots = weekSlots();
  // Reading 5 of 7 and the filter at 0.9985 are missed; Walk is not, Sleep is unknown.
  EXPECT_EQ(HabitPeriodIconsRow::missedHabitNames(row.scores(), false),
            (std::vector<QString>{QStringLiteral("Reading"), QStringLiteral("Healthy Tech")}));
  // The same scores name nobody's misses once the flag is true, which is how an unseen friend is
  // treated.
  EXPECT_TRUE(HabitPeriodIconsRow::missedHabitNames(row.scores(), true).empty());
  // A copy, so the row's own slot keeps its coverage.
  HabitPeriodScore covered = row.slots[3].score.value();
  // The habit is still held on 6 of 7 days, yet it no longer counts as missed: for the filter the
  // average coverage decides, not the days.
  covered.avgFilterCoverage = 0.999;
  EXPECT_TRUE(HabitPeriodIconsRow::missedHabitNames({covered}, false).empty());
}

TEST_F(PeriodViewsTest, ChatPreviewAndLastSeen) {
  const QString friendId = QStringLiteral("friend-1");
  EXPECT_EQ(HabitPeriodIconsRow::chatPreview(std::nullopt, friendId), QStringLiteral("No messages yet"));
  // White space at the ends is trimmed. A sender equal to the friend's id gets no prefix.
  EXPECT_EQ(HabitPeriodIconsRow::chatPreview(PeriodChatMessage{friendId, QStringLiteral(" hey\n"), {}}, friendId),
            QStringLiteral("hey"));
  // Any sender other than the friend reads as "You", and a line break inside the text becomes a
  // space to keep the preview on one line.
  EXPECT_EQ(HabitPeriodIconsRow::chatPreview(PeriodChatMessage{QStringLiteral("me"), QStringLiteral("see\nyou"), {}},
                                             friendId),
            QStringLiteral("You: see you"));

  const QLocale us(QLocale::English, QLocale::UnitedStates);
  EXPECT_EQ(HabitPeriodIconsRow::lastSeenPhrase(juneAt(9, 21, 41), juneAt(10, 8), us),
            QString::fromUtf8("yesterday at 9:41\u202FPM"));
  EXPECT_EQ(HabitPeriodIconsRow::lastSeenPhrase(juneAt(10, 7, 5), juneAt(10, 8), us),
            QString::fromUtf8("today at 7:05\u202FAM"));
  // Older than yesterday, the phrase gives the weekday and date and leaves the time out.
  EXPECT_EQ(HabitPeriodIconsRow::lastSeenPhrase(juneAt(2, 7), juneAt(10, 8), us), QStringLiteral("Tue, Jun 2"));
}

// The row's callbacks hold copies of these shared pointers, so they write to the same objects the
// test reads, however often the row is copied into a view.
struct RowFixture {
  std::shared_ptr<std::set<QString>> bought = std::make_shared<std::set<QString>>();
  std::shared_ptr<std::vector<QString>> marked = std::make_shared<std::vector<QString>>();
  std::shared_ptr<std::vector<QString>> chatOpenedWith = std::make_shared<std::vector<QString>>();

  HabitPeriodIconsRow row(PeriodChatState chat) const {
    HabitPeriodIconsRow r;
    r.title = QStringLiteral("Robin Park");
    r.slots = weekSlots();
    r.period = HabitPeriod::week;
    r.pokeRecipient = QStringLiteral("friend-1");
    // A local copy is captured because naming the member in the lambda would capture the fixture's
    // address instead, and the callback could then outlive what it points to.
    const auto opened = chatOpenedWith;
    // Assigns rather than appends, so the list holds the names from the latest call only.
    r.titleDestination = [opened](const std::vector<QString> &missed) {
      *opened = missed;
      return ui::View(ui::Text(QStringLiteral("Chat page")));
    };
    // The same state is returned for any friend id.
    r.chat = [chat](const QString &) { return chat; };
    const auto ids = bought;
    const auto log = marked;
    // The first callback reads the bought ids afresh on each call. The second only logs the id and
    // does not add it to them, so a tap in the menu leaves the bought set as the test made it.
    r.buying = {[ids] { return *ids; }, [log](const QString &id) { log->push_back(id); }};
    return r;
  }
};

TEST_F(PeriodViewsTest, ChatHeaderStates) {
  RowFixture f;
  {
    ui::testing::Harness h(f.row({}), {420, 420});
    h.update();
    const auto header = h.find(QStringLiteral("friends-open-chat"));
    // The handle is used right below, so a missing header stops the test and prints the view tree.
    ASSERT_TRUE(header.exists()) << qPrintable(h.dump());
    EXPECT_EQ(header.label(), QStringLiteral("Chat with Robin Park"));
    EXPECT_EQ(header.value(), QStringLiteral("No messages yet"));
    EXPECT_EQ(header.hint(), QString());
    EXPECT_FALSE(h.find(QStringLiteral("unread-count")).exists());
    EXPECT_TRUE(matchesReference(h, "friends-period-row-quiet"));
  }
  PeriodChatState busy;
  busy.unread = 3;
  // The time is UTC text from the clock's own day, so the header ends in a time of day and not in
  // a weekday or date.
  busy.latest = PeriodChatMessage{QStringLiteral("friend-1"), QStringLiteral("hey\n"),
                                  QStringLiteral("2026-06-10T09:10:00Z")};
  busy.nudgedToday = true;
  ui::testing::Harness h(f.row(busy), {420, 420});
  h.update();
  const auto header = h.find(QStringLiteral("friends-open-chat"));
  // Unread count, trimmed preview and time are joined by commas. The time is built with the same
  // function and its default locale, so the check does not depend on how that locale writes hours.
  EXPECT_EQ(header.value(), QStringLiteral("3 unread, hey, ") + messageTimeText(juneAt(10, 9, 10), juneAt(10, 15)));
  EXPECT_EQ(header.hint(), QStringLiteral("You already nudged Robin Park today"));
  EXPECT_EQ(h.find(QStringLiteral("unread-count")).text(), QStringLiteral("3"));
  EXPECT_TRUE(matchesReference(h, "friends-period-row-unread"));

  // The chat page is made when the header is followed, inside a navigation stack.
  EXPECT_TRUE(f.chatOpenedWith->empty());
  // The harness above has no navigation stack to push onto, so following the header needs a second
  // one.
  ui::testing::Harness nav(ui::NavigationStack(f.row(busy)), {420, 420});
  nav.update();
  nav.tap(nav.find(QStringLiteral("friends-open-chat")));
  nav.advance(0.5);
  // The destination is handed the missed habits in slot order. Walk was held on all days and Sleep
  // is unknown, so neither is named.
  EXPECT_EQ(*f.chatOpenedWith, (std::vector<QString>{QStringLiteral("Reading"), QStringLiteral("Healthy Tech")}));
  EXPECT_TRUE(nav.findText(QStringLiteral("Chat page")).exists()) << qPrintable(nav.dump());
}

TEST_F(PeriodViewsTest, CaptionsLabelsAndTheBuyMenu) {
  RowFixture f;
  // Lower case on purpose: the slot's id is "WALK", and the row must still find it among the
  // bought ids.
  f.bought->insert(QStringLiteral("walk"));
  ui::testing::Harness h(f.row({}), {420, 420});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("5 of 7")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No data")).exists());
  EXPECT_TRUE(h.findLabel(QStringLiteral("Walk, 7 of 7 days, being bought")).exists());
  const auto reading = h.findLabel(QStringLiteral("Reading, 5 of 7 days"));
  ASSERT_TRUE(reading.exists()) << qPrintable(h.dump());
  EXPECT_FALSE(reading.hasTrait(ui::AccessibilityTrait::button));  // no icon destination

  // The menu's items can be found only after the right click has been followed by an update.
  h.rightClick(reading);
  h.update();
  const auto buy = h.find(QStringLiteral("friends-buy-habit"));
  ASSERT_TRUE(buy.exists()) << qPrintable(h.dump());
  EXPECT_EQ(buy.label(), QStringLiteral("Buy Reading"));
  h.tap(buy);
  h.advance(0.3);
  // The callback receives the id in the slot's own case, although the bought ids are matched
  // without regard to it.
  EXPECT_EQ(*f.marked, std::vector<QString>{QStringLiteral("READING")});

  h.rightClick(h.findLabel(QStringLiteral("Walk, 7 of 7 days, being bought")));
  h.update();
  // A habit already bought turns the same menu item into its opposite.
  EXPECT_EQ(h.find(QStringLiteral("friends-buy-habit")).label(), QStringLiteral("Stop buying Walk"));
}

TEST_F(PeriodViewsTest, UnseenFriendAndColumnClamp) {
  // Below the smallest grid on purpose: gridMetrics raises 1 to 2 columns. It is stored before the
  // row is drawn, and TearDown removes it.
  platform::UserDefaults::standard().set(QStringLiteral("friends.gridColumns"), qint64(1));
  RowFixture f;
  HabitPeriodIconsRow row = f.row({});
  row.unseenSince = juneAt(9, 21, 41);
  ui::testing::Harness h(row, {420, 560});
  h.update();
  const auto note = h.find(QStringLiteral("friends-unseen-note"));
  ASSERT_TRUE(note.exists());
  // Only the start is compared, since the time that follows is written in the locale's format.
  EXPECT_TRUE(note.text().startsWith(QStringLiteral("Hasn't opened the app since yesterday at ")));
  EXPECT_EQ(h.findAll([](const ui::testing::Element &e) { return e.text() == QLatin1String("???"); }).empty(), false);
  // Walk is held on 7 of 7 days in the data, but figures for an unseen friend are withheld from
  // the label as well as the caption.
  EXPECT_TRUE(h.findLabel(QString::fromUtf8("Walk, unknown \u2014 they haven't opened the app since")).exists());
  EXPECT_TRUE(matchesReference(h, "friends-period-row-unseen"));
  // An unseen friend's chat opens with no habits named as missed.
  *f.chatOpenedWith = {QStringLiteral("not opened")};
  ui::testing::Harness nav(ui::NavigationStack(row), {420, 560});
  nav.update();
  nav.tap(nav.find(QStringLiteral("friends-open-chat")));
  nav.advance(0.5);
  // The list was filled with a marker before the tap, so it is empty only if the destination ran
  // and replaced it with no names.
  EXPECT_TRUE(f.chatOpenedWith->empty());
}

TEST_F(PeriodViewsTest, EmptyCardsAndPlainTitles) {
  HabitPeriodIconsRow row;
  row.title = QStringLiteral("Sam");  // no recipient: a plain title
  // A slot without a score is not a habit, so a card holding nothing else shows the empty text.
  row.slots = {{QStringLiteral("gap"), std::nullopt}};
  ui::testing::Harness h(row, {420, 200});
  h.update();
  EXPECT_TRUE(h.findText(QStringLiteral("No habits yet.")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("Sam")).exists());
  EXPECT_FALSE(h.find(QStringLiteral("friends-open-chat")).exists());
}

TEST_F(PeriodViewsTest, CalendarCells) {
  // Both the day and the time are dropped: 17 June 09:00 becomes 1 June 00:00.
  const platform::Date june = FriendsDayCalendar::monthStart(juneAt(17, 9));
  EXPECT_EQ(june, juneAt(1));
  auto cells = FriendsDayCalendar::monthCells(june, 2);  // Monday first: 1 June is a Monday
  // Stops the test on a wrong size, so front() is not called on an empty list. June's 30 days need
  // no blank in front when weeks start on Monday.
  ASSERT_EQ(cells.size(), 30u);
  EXPECT_EQ(cells.front(), juneAt(1));
  // With Sunday first, one blank comes before Monday 1 June: 1 + 30 = 31. The last week is not
  // filled up with blanks.
  cells = FriendsDayCalendar::monthCells(june, 1);
  ASSERT_EQ(cells.size(), 31u);
  EXPECT_FALSE(cells.front());
  const QLocale c = QLocale::c();
  // Two numberings meet here: the calendar counts Sunday as 1 and Monday as 2, while Qt counts
  // Monday as 1 and Sunday as 7. So 2 maps to 1, and 1 maps to 7.
  EXPECT_EQ(FriendsDayCalendar::weekdayHeaderSymbols(2, c).front(), c.standaloneDayName(1, QLocale::NarrowFormat));
  EXPECT_EQ(FriendsDayCalendar::weekdayHeaderSymbols(1, c).front(), c.standaloneDayName(7, QLocale::NarrowFormat));

  // Stepping starts from the month start: back from 31 March is 1 February.
  const auto march31 = *platform::Calendar::date(2026, 3, 31);
  EXPECT_EQ(FriendsDayCalendar::steppedMonth(FriendsDayCalendar::monthStart(march31), -1),
            platform::Calendar::date(2026, 2, 1));
  EXPECT_EQ(FriendsDayCalendar::steppedMonth(*platform::Calendar::date(2026, 12, 1), 1),
            platform::Calendar::date(2027, 1, 1));
  // Months are compared, not days. With today on 10 June, June has no next month to show but May
  // has.
  EXPECT_FALSE(FriendsDayCalendar::canShowNextMonth(june, juneAt(10, 15)));
  EXPECT_TRUE(FriendsDayCalendar::canShowNextMonth(*platform::Calendar::date(2026, 5, 1), juneAt(10, 15)));
  // An earliest day of 5 June lies in the shown month, so there is nothing to go back to. 31 May
  // opens the month before, even for a single day.
  EXPECT_FALSE(FriendsDayCalendar::canShowPreviousMonth(june, juneAt(5, 12)));
  EXPECT_TRUE(FriendsDayCalendar::canShowPreviousMonth(june, *platform::Calendar::date(2026, 5, 31)));

  EXPECT_EQ(FriendsDayCalendar::dayAccessibilityLabel(juneAt(10), FriendsDayCalendar::DayCount{3, 5}),
            QStringLiteral("Wednesday, June 10, 3 of 5 habits"));
  // With no eligible habits the count is left out instead of being read as "0 of 0".
  EXPECT_EQ(FriendsDayCalendar::dayAccessibilityLabel(juneAt(10), FriendsDayCalendar::DayCount{0, 0}),
            QStringLiteral("Wednesday, June 10"));
}

TEST_F(PeriodViewsTest, CalendarPicksDaysWithinTheSpan) {
  // The bindings below read and write these shared values, so the test sees each pick the view
  // makes.
  auto selected = std::make_shared<platform::Date>(juneAt(10));
  auto shown = std::make_shared<platform::Date>(juneAt(10));
  FriendsDayCalendar calendar;
  calendar.selectedDay = ui::Binding<platform::Date>([selected] { return *selected; },
                                                    [selected](const platform::Date &d) { *selected = d; });
  calendar.shownMonth = ui::Binding<platform::Date>([shown] { return *shown; },
                                                   [shown](const platform::Date &d) { *shown = d; });
  // The time of day must not matter: 3 June stays enabled although its midnight is before 14:00.
  calendar.earliestDay = juneAt(3, 14);
  // The keys are day starts. 12 June has a count although it is after today, to show that such a
  // count is not read out.
  calendar.counts = {{juneAt(4), {5, 5}}, {juneAt(5), {3, 5}}, {juneAt(6), {0, 0}}, {juneAt(12), {1, 1}}};
  calendar.firstWeekday = 2;
  calendar.columns = std::vector<ui::GridItem>(7, ui::GridItem::flexible(10, ui::infinity, 2));
  ui::testing::Harness h(calendar, {380, 420});
  h.update();
  const auto day = [&h](const char *label) { return h.findLabel(QString::fromUtf8(label)); };
  EXPECT_TRUE(day("Thursday, June 4, 5 of 5 habits").exists());
  EXPECT_TRUE(day("Friday, June 5, 3 of 5 habits").exists());
  EXPECT_TRUE(day("Saturday, June 6").exists());
  EXPECT_FALSE(day("Friday, June 12").isEnabled());  // after today, and its count is not shown
  EXPECT_FALSE(day("Tuesday, June 2").isEnabled());  // before the earliest day
  EXPECT_TRUE(day("Wednesday, June 3").isEnabled());
  EXPECT_TRUE(day("Wednesday, June 10").hasTrait(ui::AccessibilityTrait::selected));
  // The span from 3 to 10 June lies within one month, so both arrows are disabled.
  EXPECT_FALSE(h.findLabel(QStringLiteral("Previous month")).isEnabled());
  EXPECT_FALSE(h.findLabel(QStringLiteral("Next month")).isEnabled());
  // Compared before the taps below, which move the selection away from 10 June.
  EXPECT_TRUE(matchesReference(h, "friends-day-calendar"));

  h.tap(day("Friday, June 5, 3 of 5 habits"));
  h.update();
  EXPECT_EQ(*selected, juneAt(5));
  // A tap on a disabled day must not reach the binding, so the selection stays on 5 June.
  h.tap(day("Friday, June 12"));
  h.update();
  EXPECT_EQ(*selected, juneAt(5));
}

TEST(UnreadBadgeTest, CountTexts) {
  // Zero is still written as text here. Leaving the badge out is up to the header, which shows
  // none when nothing is unread.
  EXPECT_EQ(UnreadCountBadge::text(0), QStringLiteral("0"));
  EXPECT_EQ(UnreadCountBadge::text(99), QStringLiteral("99"));
  // Counts are written in full up to 99, and 100 is the first to be capped.
  EXPECT_EQ(UnreadCountBadge::text(100), QStringLiteral("99+"));
}

}  // namespace
}  // namespace vantry
