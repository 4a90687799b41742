// A person's filter history per device: the grouping every history reader
// shares and a device's day explained report by report.
#include "Filter/FilterDeviceEventLog.h"
#include "Filter/FilterDurationText.h"
#include "Filter/FilterStatusTimeline.h"

#include "filter-model/src/FilterStopReason.h"

#include <gtest/gtest.h>

using namespace vantry;
using platform::Date;

namespace {

namespace tlog = FilterStatusTimeline;
namespace evlog = FilterDeviceEventLog;
using LogRole = evlog::Row::Role;
using LogWhy = evlog::Row::NotCountedReason;

const Date kLogDay = Date::fromUnixSeconds(1709251200);  // 2024-03-01 00:00 UTC
Date hourAt(double hours) { return kLogDay.addingTimeInterval(hours * 3600); }

FilterStatusEvent statusReport(const char *device, Date when, bool on, const char *reason = nullptr) {
  FilterStatusEvent e{QString::fromUtf8(device), QStringLiteral("macos"), when, on, std::nullopt, std::nullopt};
  if (reason) e.reason = QString::fromUtf8(reason);
  return e;
}

TEST(GroupFilterEventsByDevice, KeepsEveryEventUnderItsExactIdInInputOrder) {
  const FilterStatusEvent a1 = statusReport("A", hourAt(3), true), a2 = statusReport("A", hourAt(1), false), b = statusReport("b", hourAt(2), true),
                          bigB = statusReport("B", hourAt(2), true), blank = statusReport("", hourAt(5), false);
  struct Case {
    const char *name;
    std::vector<FilterStatusEvent> input;
    std::map<QString, std::vector<FilterStatusEvent>> expected;
  };
  const std::vector<Case> cases = {
      {"empty input", {}, {}},
      {"newest first stays newest first", {a1, b, a2}, {{"A", {a1, a2}}, {"b", {b}}}},
      {"oldest first stays oldest first", {a2, b, a1}, {{"A", {a2, a1}}, {"b", {b}}}},
      {"identical events both stay", {b, b}, {{"b", {b, b}}}},
      {"ids differing in case are two devices", {b, bigB}, {{"b", {b}}, {"B", {bigB}}}},
      {"an empty id is an ordinary key", {blank, a1}, {{"", {blank}}, {"A", {a1}}}},
  };
  for (const Case &c : cases) {
    const auto groups = groupFilterEventsByDevice(c.input);
    EXPECT_EQ((std::map<QString, std::vector<FilterStatusEvent>>(groups.begin(), groups.end())), c.expected) << c.name;
    const auto refs = groupFilterEventRefsByDevice(c.input);
    ASSERT_EQ(refs.size(), groups.size()) << c.name;
    for (const auto &[id, list] : refs) {
      std::vector<FilterStatusEvent> copied;
      for (const FilterStatusEvent *e : list) copied.push_back(*e);
      EXPECT_EQ(copied, groups.at(id)) << c.name;
    }
  }
}

// What a row shows, without its id.
struct LogShown {
  QString title, detail;
  LogRole role;
  bool isOn;
  std::optional<double> duration;
  bool operator==(const LogShown &) const = default;
};

std::ostream &operator<<(std::ostream &os, const LogShown &s) {
  return os << s.title.toStdString() << " | " << s.detail.toStdString() << " | on=" << s.isOn
            << " dur=" << (s.duration ? std::to_string(*s.duration) : std::string("-"));
}

struct LogWindow {
  std::vector<evlog::Row> rows;
  QString caption;
};

// The day [00:00, endHour) as the device page builds it.
LogWindow logDayOf(const std::vector<FilterStatusEvent> &events, double endHour, std::optional<Date> lastReport) {
  const Date start = hourAt(0), end = hourAt(endHour);
  const auto intervals = tlog::intervals(events, start, end);
  const auto segments = tlog::segments(intervals, lastReport);
  return {evlog::rows(events, intervals, segments, start, end), tlog::daySummaryText(intervals, segments, start)};
}

std::vector<LogShown> shownRows(const std::vector<evlog::Row> &rows) {
  std::vector<LogShown> out;
  for (const evlog::Row &r : rows) out.push_back({r.title(), r.detailText(), r.role, r.isOn, r.duration});
  return out;
}

class DeviceEventLog : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::setFixed(hourAt(22)); }
  void TearDown() override { platform::Clock::useSystem(); }
};

TEST_F(DeviceEventLog, RowsSayWhetherEachReportCounted) {
  const QString on = QStringLiteral("Turned on"), off = QStringLiteral("Turned off");
  const QString userDisabled = title(FilterStopReason::userDisabled);
  const Date t10 = hourAt(10);
  struct Case {
    const char *name;
    std::vector<FilterStatusEvent> events;
    std::vector<LogShown> expected;
  };
  const std::vector<Case> cases = {
      {"an off for 45 s is brief; the on after it is a change",
       {statusReport("A", hourAt(1), true), statusReport("A", t10, false, "userDisabled"), statusReport("A", t10.addingTimeInterval(45), true)},
       {{on, "", LogRole::counted(), true, {}},
        {off, QStringLiteral("Lasted 45s — under a minute, so it didn't count as off"), LogRole::notCounted(LogWhy::briefOff), false, 45.0},
        {on, "", LogRole::counted(), true, {}}}},
      {"an off of exactly 60 s counts",
       {statusReport("A", hourAt(1), true), statusReport("A", t10, false, "userDisabled"), statusReport("A", t10.addingTimeInterval(60), true)},
       {{on, "", LogRole::counted(), true, {}}, {off, userDisabled, LogRole::counted(), false, 60.0}, {on, "", LogRole::counted(), true, {}}}},
      {"the last off runs to the window's end",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(20), false)},
       {{on, "", LogRole::counted(), true, {}}, {off, QStringLiteral("No reason recorded"), LogRole::counted(), false, 7200.0}}},
      {"a second on changes nothing",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(2), true)},
       {{on, "", LogRole::counted(), true, {}},
        {on, QStringLiteral("Already on — no change"), LogRole::notCounted(LogWhy::unchanged), true, {}}}},
      {"an OS update holds the state, so the next on is no change",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(5), false, "systemUpdate"), statusReport("A", hourAt(6), true)},
       {{on, "", LogRole::counted(), true, {}},
        {QStringLiteral("Stopped by the OS"), title(FilterStopReason::systemUpdate) + QStringLiteral(". Last state held."),
         LogRole::notCounted(LogWhy::teardown), false, {}},
        {on, QStringLiteral("Already on — no change"), LogRole::notCounted(LogWhy::unchanged), true, {}}}},
      {"an unknown reason is shown as sent",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(5), false, "gremlins")},
       {{on, "", LogRole::counted(), true, {}}, {off, QStringLiteral("gremlins"), LogRole::counted(), false, 17 * 3600.0}}},
      {"a superseded fail-open stop does not count",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(5), false, "failOpen"), statusReport("A", hourAt(5.5), true)},
       {{on, "", LogRole::counted(), true, {}},
        {off, QStringLiteral("The filter came back after a DNS hiccup, so this didn't count as off"),
         LogRole::notCounted(LogWhy::recoveredFailOpen), false, {}},
        {on, QStringLiteral("Already on — no change"), LogRole::notCounted(LogWhy::unchanged), true, {}}}},
      {"a fail-open stop that is the last report counts",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(5), false, "failOpen")},
       {{on, "", LogRole::counted(), true, {}}, {off, title(FilterStopReason::failOpen), LogRole::counted(), false, 17 * 3600.0}}},
      {"a coverage end is written off, whatever it said, and ends the off before it",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(3), false, "userDisabled"),
        FilterStatusEvent{"A", "macos", hourAt(4), true, std::nullopt, true}},
       {{on, "", LogRole::counted(), true, {}},
        {off, userDisabled, LogRole::counted(), false, 3600.0},
        {QStringLiteral("Written off"), QStringLiteral("This install was marked gone. Nothing after this counts."),
         LogRole::notCounted(LogWhy::coverageEnd), false, {}}}},
      {"an on and an off at one instant: the off first",
       {statusReport("A", hourAt(1), true), statusReport("A", hourAt(2), true), statusReport("A", hourAt(2), false, "userDisabled")},
       {{on, "", LogRole::counted(), true, {}},
        {off, QStringLiteral("Lasted 0s — under a minute, so it didn't count as off"), LogRole::notCounted(LogWhy::briefOff), false, 0.0},
        {on, "", LogRole::counted(), true, {}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownRows(logDayOf(c.events, 22, std::nullopt).rows), c.expected);
  }
}

TEST_F(DeviceEventLog, HeldAndQuietRowsFrameTheDay) {
  // Off since the evening before: the day opens with a held row.
  const std::vector<FilterStatusEvent> offOvernight{statusReport("A", hourAt(-3), false, "userDisabled"), statusReport("A", hourAt(8), true)};
  const LogWindow held = logDayOf(offOvernight, 22, std::nullopt);
  ASSERT_EQ(held.rows.size(), 2u);
  EXPECT_EQ(held.rows[0].id, QStringLiteral("held-1709251200.0"));
  EXPECT_EQ(held.rows[1].id, QStringLiteral("1709280000.0-0-true"));
  EXPECT_EQ(held.rows[0].pinAt, hourAt(-3));
  EXPECT_EQ(held.rows[0].reason, QStringLiteral("userDisabled"));
  EXPECT_EQ(shownRows(held.rows)[0],
            (LogShown{QStringLiteral("Still off"),
                   QStringLiteral("Held from ") + formatTimeOrDateTime(hourAt(-3), hourAt(22)) + QStringLiteral(". ") +
                       title(FilterStopReason::userDisabled),
                   LogRole::held(), false, 8 * 3600.0}));
  EXPECT_EQ(held.caption, QStringLiteral("Off ") + formatDuration(8 * 3600));

  // On since before the day, nothing inside it: no rows.
  const std::vector<FilterStatusEvent> onOvernight{statusReport("A", hourAt(-3), true)};
  const LogWindow quietDay = logDayOf(onOvernight, 22, std::nullopt);
  EXPECT_TRUE(quietDay.rows.empty());
  EXPECT_EQ(quietDay.caption, QStringLiteral("On all day"));

  // Reports stopped at 06:00: a quiet row there, unless a report sits on it.
  const std::vector<FilterStatusEvent> stopped{statusReport("A", hourAt(1), true)};
  const LogWindow quiet = logDayOf(stopped, 22, hourAt(6));
  ASSERT_EQ(quiet.rows.size(), 2u);
  EXPECT_EQ(quiet.rows[1].id, QStringLiteral("quiet-1709272800.0"));
  EXPECT_EQ(shownRows({quiet.rows[1]})[0],
            (LogShown{QStringLiteral("No new report"),
                   QStringLiteral("Last state is still held from here, but this device hasn't confirmed it"), LogRole::quiet(),
                   true, {}}));
  EXPECT_TRUE(quiet.caption.startsWith(QLatin1String("Quiet since "))) << quiet.caption.toStdString();
  EXPECT_EQ(logDayOf(stopped, 22, hourAt(1)).rows.size(), 1u) << "the last report sits where the quiet stretch begins";

  // Quiet since before the day: nothing to add, and the day says so.
  const LogWindow silent = logDayOf(onOvernight, 22, hourAt(-2));
  EXPECT_TRUE(silent.rows.empty());
  EXPECT_EQ(silent.caption, QStringLiteral("Nothing reported"));
}

TEST(DeviceEventLogTexts, EmptyDaysAndHeldWithoutAPin) {
  const std::pair<const char *, const char *> empties[] = {
      {"On all day", "No events — stayed on"},
      {"Nothing reported", "No events today — last report was before this day"},
      {"Quiet since 6:00 AM", "No events after the last report"},
      {"No data", "No status reported"},
      {"Off 2h", "No status reported"},
  };
  for (const auto &[caption, text] : empties)
    EXPECT_EQ((evlog::Day{kLogDay, QString::fromUtf8(caption), {}}.emptyText()), QString::fromUtf8(text)) << caption;
  evlog::Row row{QStringLiteral("x"), kLogDay, true, LogRole::counted(), std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ((evlog::Day{kLogDay, QStringLiteral("On all day"), {row}}.emptyText()), std::nullopt);

  row.role = LogRole::held();
  EXPECT_EQ(row.detailText(), QStringLiteral("Held overnight"));
  row.isOn = false;
  row.reason = QString();
  EXPECT_EQ(row.detailText(), QStringLiteral("Held overnight. No reason recorded"));
  row.role = LogRole::notCounted(LogWhy::briefOff);
  EXPECT_EQ(row.detailText(), QStringLiteral("Lasted under a minute — under a minute, so it didn't count as off"));
  EXPECT_EQ(row.title(), QStringLiteral("Turned off"));
  row.role = LogRole::notCounted(LogWhy::unchanged);
  EXPECT_EQ(row.detailText(), QStringLiteral("Already off — no change"));
}

}  // namespace
