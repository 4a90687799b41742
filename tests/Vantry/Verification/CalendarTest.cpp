// The verification calendar and the day timeline.
#include "VerificationTestSupport.h"

#include "support/ReferenceImages.h"

#include "Habits/UserListFile.h"
#include "Habits/VerificationCalendarStore.h"
#include "Habits/VideoVerificationSessionStore.h"
#include "Verification/Screens/DayTimelineView.h"
#include "Verification/Screens/VerificationCalendarView.h"

#include "platform/ui/Testing.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace vantry::testing {
namespace {

// Checks how a month is laid out as cells, how records and video sessions merge into a day's
// hourly timeline, and how both views look on screen. The layout and timeline tests call the
// views' functions directly with values from the two builders, while the calendar picture test
// fills the shared stores first and then renders the view from them. CalendarTest resets those
// stores after a test, so its activity doesn't show up in the next one.
VerificationRecord record(platform::Date at, bool verified, const QString &task = QStringLiteral("Read for 10 minutes")) {
  VerificationRecord r;
  r.id = QUuid::createUuid();
  r.timestamp = at;
  r.taskDescription = task;
  r.isVerified = verified;
  return r;
}

// Readings are given as seconds after the start, and so is the end: 125 seconds from 9:00 ends at
// 9:02:05. Offsets aren't checked against the length, so a test has to keep them inside it.
VideoVerificationSession session(platform::Date start, double seconds, std::vector<std::pair<double, QString>> readings,
                                 std::optional<QString> summary = std::nullopt) {
  VideoVerificationSession s;
  s.id = QUuid::createUuid();
  s.startedAt = start;
  s.endedAt = start.addingTimeInterval(seconds);
  for (const auto &[offset, text] : readings) s.readings.push_back(TimedReading{QUuid::createUuid(), start.addingTimeInterval(offset), text});
  s.summary = summary;
  return s;
}

class CalendarTest : public QueueTest {
 protected:
  void TearDown() override {
    VerificationCalendarStore::resetSharedForTesting();
    VideoVerificationSessionStore::resetSharedForTesting();
    QueueTest::TearDown();
  }
};

TEST(VerificationCalendarMonth, BlanksBeforeTheFirstAndMonthSteps) {
  struct Case {
    int year, month;
    size_t blanks, days;
  };
  // September 2024 starts on a Sunday, June 2024 on a Saturday, February 2024 has 29 days.
  for (const Case &c : {Case{2024, 9, 0, 30}, Case{2024, 6, 6, 30}, Case{2024, 2, 4, 29}}) {
    // Passes noon on the 15th, so the cells have to be worked out from the month and not from the
    // day handed in. With weeks starting on Sunday, June 2024 gives 6 blanks and 30 days, 36
    // cells.
    const auto days = VerificationCalendarView::daysInMonth(at(c.year, c.month, 15, 12));
    // Stops the test on a wrong size, because the checks below index and dereference cells by
    // position.
    ASSERT_EQ(days.size(), c.blanks + c.days) << c.month;
    for (size_t i = 0; i < c.blanks; ++i) EXPECT_FALSE(days[i]) << c.month;
    EXPECT_EQ(*days[c.blanks], at(c.year, c.month, 1)) << c.month;
    EXPECT_EQ(*days.back(), at(c.year, c.month, int(c.days))) << c.month;
  }
  // February has no 31st, so the day is cut to the 29th while the hour stays at 9. The second step
  // crosses the year boundary backwards.
  EXPECT_EQ(VerificationCalendarView::changeMonth(at(2024, 1, 31, 9), 1), at(2024, 2, 29, 9));
  EXPECT_EQ(VerificationCalendarView::changeMonth(at(2024, 1, 15), -1), at(2023, 12, 15));
}

TEST(DayTimeline, ItemsHoursAndDurations) {
  const platform::Date day = at(2024, 3, 5);
  VerificationRecord noId = record(at(2024, 3, 5, 14, 5), true);
  // Without an id the timeline item is named after its timestamp in seconds, which the "record-"
  // check below spells out.
  noId.id.reset();
  const VideoVerificationSession s = session(at(2024, 3, 5, 9, 10), 60, {{0, QStringLiteral("Sitting still")}});
  // The reading at offset 0 and the failed record both fall on 9:10, so their order depends on the
  // tie rule alone.
  DayTimelineView timeline{{}, day, {record(at(2024, 3, 5, 9, 10), false), noId}, {s}};
  const auto items = timeline.allItems();
  ASSERT_EQ(items.size(), 3u);
  // At the same time the reading comes before the record.
  EXPECT_TRUE(items[0].id().startsWith(QStringLiteral("reading-")));
  EXPECT_EQ(items[2].id(), QStringLiteral("record-%1.0").arg(qint64(at(2024, 3, 5, 14, 5).timeIntervalSince1970())));
  // The range runs from the first item's hour to the last one's, both included, so it also covers
  // hours without items, such as 11.
  EXPECT_EQ(timeline.hourRange(), std::make_pair(9, 14));
  EXPECT_EQ(timeline.itemsForHour(9).size(), 2u);
  EXPECT_TRUE(timeline.itemsForHour(11).empty());
  EXPECT_EQ(timelineHourLabel(day, 14), QStringLiteral("2 PM"));
  // A session without readings adds no item, and a day without items shows all hours. Were the
  // session's midnight start counted, the range would be 0 to 0.
  EXPECT_EQ((DayTimelineView{{}, day, {}, {session(day, 10, {})}}.hourRange()), std::make_pair(0, 23));

  // Seconds are rounded before they are split into minutes, so 59.5 becomes 60 and reads "1m" with
  // no seconds part. Minutes don't roll over into hours (3725 is 62 × 60 + 5), and a negative
  // length reads as zero.
  const std::vector<std::pair<double, QString>> durations{{59.4, "59s"}, {59.5, "1m"}, {60, "1m"}, {61, "1m 1s"}, {3725, "62m 5s"}, {-5, "0s"}};
  for (const auto &[seconds, text] : durations) EXPECT_EQ(sessionDurationText(session(day, seconds, {})), text) << seconds;
}

TEST_F(CalendarTest, MonthMarksAndTheSelectedDaysTimeline) {
  // Today (5 March): a verified and a failed record and a session; the 3rd: three failures; the 1st: one pass.
  auto &store = VerificationCalendarStore::shared();
  // Nobody is signed in here, so records go in under an empty user id and the session into the
  // guest list.
  for (const auto &r : {record(at(2024, 3, 5, 9, 10), true), record(at(2024, 3, 5, 14, 5), false, QStringLiteral("Walk 2,000 steps")),
                        record(at(2024, 3, 3, 8), false), record(at(2024, 3, 3, 9), false), record(at(2024, 3, 3, 10), false),
                        record(at(2024, 3, 1), true)})
    store.addRecordForUser(r, QString());
  const auto s = session(at(2024, 3, 5, 9, 0), 125, {{30, QStringLiteral("Sitting with eyes closed")}, {90, QStringLiteral("Still sitting")}});
  user_list_file::writeGuestList(QString::fromLatin1(VideoVerificationSessionStore::kGuestKey),
                                 QJsonArray{s.toJson(platform::json::DateForm::Iso8601)});

  // Built after the stores are filled. The view opens on the current month with today selected, so
  // the timeline of the 5th shows before a tap.
  ui::testing::Harness h(VerificationCalendarView{}, {600, 1300});
  EXPECT_TRUE(h.findText(QStringLiteral("March 2024")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("3")).exists());
  EXPECT_TRUE(h.find("timeline-hour-9").exists());
  EXPECT_TRUE(h.find("timeline-hour-14").exists());
  // The last item is at 14:05, so the hours end with 14.
  EXPECT_FALSE(h.find("timeline-hour-15").exists());
  EXPECT_TRUE(h.findText(QStringLiteral("2m 5s")).exists());
  EXPECT_TRUE(matchesReference(h, QStringLiteral("calendar-month")));

  // A day without activity, then the next month keeps the selection but highlights nothing.
  h.tap(h.find("calendar-day-10"));
  EXPECT_TRUE(h.findText(QStringLiteral("No activity recorded on this day")).exists());
  h.tap(h.find("calendar-next"));
  EXPECT_TRUE(h.findText(QStringLiteral("April 2024")).exists());
  EXPECT_TRUE(h.findText(QStringLiteral("No activity recorded on this day")).exists());
}

TEST_F(CalendarTest, DayTimelinePicture) {
  const platform::Date day = at(2024, 3, 5);
  // Sessions are handed over out of order, one with a summary and one without readings, and the
  // long task text shows how a row copes with more than fits on a line.
  DayTimelineView timeline{{}, day,
                           {record(at(2024, 3, 5, 9, 40), true), record(at(2024, 3, 5, 12, 5), false, QStringLiteral("Walk 2,000 steps before noon, every day this week without fail"))},
                           {session(at(2024, 3, 5, 9, 10), 600, {{60, QStringLiteral("Eyes closed, breathing slowly")}}, QStringLiteral("Ten quiet minutes.")),
                            session(at(2024, 3, 5, 8, 0), 59.4, {})}};
  ui::testing::Harness h(timeline, {600, 800});
  EXPECT_TRUE(matchesReference(h, QStringLiteral("day-timeline")));
}

}  // namespace
}  // namespace vantry::testing
