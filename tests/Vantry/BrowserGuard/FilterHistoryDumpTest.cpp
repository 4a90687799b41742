// The filter history's debug text: one whole dump against its golden file,
// then the edges a reader relies on (friend's page, empty inputs, days, zones).
#include "Social/FilterHistoryDebugDump.h"
#include "Habits/Screens/FilterHistoryPages.h"
#include "Filter/FilterDiagnosticsReport.h"
#include "filter-model/src/FilterDeviceID.h"

#include "platform/system/Pasteboard.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <ctime>

using namespace vantry;
using platform::Date;

namespace {

namespace dump = FilterHistoryDebugDump;

// In UTC this leaves today 15.5 hours old, the span_s=55800 asserted below. The quarter second
// does not show in that span.
const Date kDumpNow = Date::fromUnixSeconds(1709825400.25);  // 2024-03-07 15:30:00.250 UTC
Date dumpAt(const char *iso) { return *platform::Iso8601::parseEither(QString::fromLatin1(iso)); }

// Without a reason the field stays std::nullopt, which differs from an empty string; ghost-id-123
// in ownHistory() is an off event of that kind.
FilterStatusEvent dumpEvent(const char *device, const char *platform, const char *iso, bool on,
                            const char *reason = nullptr) {
  FilterStatusEvent e{QString::fromUtf8(device), QString::fromUtf8(platform), dumpAt(iso), on, std::nullopt, std::nullopt};
  if (reason) e.reason = QString::fromUtf8(reason);
  return e;
}

FilterDeviceShareStatus dumpDevice(const char *id, const char *platform, bool on, std::optional<Date> retired = {}) {
  FilterDeviceShareStatus d;
  d.deviceId = QString::fromUtf8(id);
  d.platform = QString::fromUtf8(platform);
  d.isOn = on;
  d.enrolledAt = dumpAt("2024-03-01T09:00:00Z");
  d.lastEventAt = dumpAt("2024-03-07T08:00:00Z");
  d.retiredAt = retired;
  return d;
}

FilterUptimeEvent uptime(const char *iso, FilterEventKind kind, std::optional<FilterStopReason> stop, const char *uuid) {
  FilterUptimeEvent e;
  e.id = QUuid(QString::fromLatin1(uuid));
  e.deviceId = QStringLiteral("mac-0001-aaaa");
  e.platform = QStringLiteral("macos");
  e.kind = kind;
  e.stopReason = stop;
  e.clientAt = dumpAt(iso);
  return e;
}

// Runs the process in another zone for one test (the calendar reads TZ on every call).
class DumpZone {
 public:
  // The old TZ is saved in the initialiser, before qputenv replaces it. tzset() makes the C
  // library read the new value; without it, local-time calls may go on with the zone read earlier.
  explicit DumpZone(const char *zone) : old_(qgetenv("TZ")) {
    qputenv("TZ", zone);
    tzset();
  }
  ~DumpZone() {
    qputenv("TZ", old_);
    tzset();
  }

 private:
  QByteArray old_;
};

QStringList linesOf(const QString &text) { return text.split(u'\n'); }

// The lines from `heading` up to the next empty line.
QStringList section(const QString &text, const QString &heading) {
  const QStringList all = linesOf(text);
  QStringList out;
  for (qsizetype i = all.indexOf(heading); i >= 0 && i < all.size() && !all[i].isEmpty(); ++i) out << all[i];
  return out;
}

// The rows hold the awkward cases: two iph7 events in the same second, where only the list order
// says that "on" came last; ghost-id-123, which is in no device list; a Mac that was later
// retired; and off events with various reasons or none.
std::vector<FilterStatusEvent> ownHistory() {
  // Newest first, as the history procedure returns it.
  return {
      dumpEvent("mac-0001-aaaa", "macos", "2024-03-07T08:00:00Z", true),
      dumpEvent("mac-0001-aaaa", "macos", "2024-03-07T07:00:00Z", false, "userDisabled"),
      dumpEvent("chrome-guard-9", "chrome", "2024-03-06T20:00:00Z", false, "browserUnguarded"),
      dumpEvent("mac-0001-aaaa", "macos", "2024-03-06T12:00:00Z", false, "providerFailed"),
      dumpEvent("iph7", "ios", "2024-03-06T10:00:00Z", true),
      dumpEvent("iph7", "ios", "2024-03-06T10:00:00Z", false, "failOpen"),
      dumpEvent("ghost-id-123", "macos", "2024-03-05T23:00:00Z", false),
      dumpEvent("chrome-guard-9", "chrome", "2024-03-05T09:00:00Z", true),
      dumpEvent("old-mac-retired", "macos", "2024-03-04T09:00:00Z", true),
      dumpEvent("mac-0001-aaaa", "macos", "2024-03-04T06:30:00Z", true),
  };
}

// Against ownHistory(), ghost-id-123 is missing here and listed-never-seen is extra, so the two
// sides differ in both directions. old-mac-retired was last seen on, yet is off here and retired
// on 6 March.
std::vector<FilterDeviceShareStatus> ownDevices() {
  return {dumpDevice("iph7", "ios", true), dumpDevice("mac-0001-aaaa", "macos", true),
          dumpDevice("chrome-guard-9", "chrome", false), dumpDevice("listed-never-seen", "ios", false),
          dumpDevice("old-mac-retired", "macos", false, dumpAt("2024-03-06T00:00:00Z"))};
}

TEST(FilterHistoryDebugDumpTest, OwnHistoryMatchesItsGoldenText) {
  dump::LocalExtras extras;
  extras.thisDeviceId = QStringLiteral("mac-0001-aaaa");
  extras.thisPlatform = QStringLiteral("macos");
  extras.liveTunnelProtecting = true;
  extras.liveTunnelState = QStringLiteral("on");
  // The buffered pair repeats this Mac's two newest history rows, started at 08:00 and stopped by
  // the user at 07:00. The pending heartbeat, one second after the start, has no counterpart in
  // the history.
  extras.bufferedEvents = {
      uptime("2024-03-07T08:00:00Z", FilterEventKind::tunnelStarted, std::nullopt, "6a1f0c2e-0000-4000-8000-00000000000b"),
      uptime("2024-03-07T07:00:00Z", FilterEventKind::tunnelStopped, FilterStopReason::userDisabled,
             "6a1f0c2e-0000-4000-8000-00000000000a")};
  extras.pendingFileEvents = {
      uptime("2024-03-07T08:00:01Z", FilterEventKind::heartbeat, std::nullopt, "6a1f0c2e-0000-4000-8000-00000000000c")};
  // This status does not match the other inputs: it gives a reboot as the reason for the stop at
  // 07:00, where the history has userDisabled.
  extras.liveDeviceStatuses = {{QStringLiteral("mac-0001-aaaa"), QStringLiteral("macos"), FilterEventKind::tunnelStopped,
                                FilterStopReason::systemReboot, dumpAt("2024-03-07T07:00:00Z")}};
  extras.amazonGuardLines = {QStringLiteral("status: unguarded"), QStringLiteral("chrome_local_events: 2")};
  const QString text = dump::filterHistoryDebugDump(QStringLiteral("user-42"), true, QStringLiteral("Ada"), ownDevices(),
                                                    ownHistory(), true, kDumpNow, 3, extras);
  EXPECT_FALSE(text.endsWith(u'\n'));

  const QString golden = QStringLiteral(VANTRY_TEST_REFERENCES "/filter-history-dump.txt");
  // The variable only has to be set; even an empty value switches to recording. Such a run returns
  // before the comparison, so its pass says nothing about the text.
  if (qEnvironmentVariableIsSet("VANTRY_UPDATE_REFERENCES")) {
    QFile out(golden);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text.toUtf8());
    std::printf("[ reference] recorded %s\n", qPrintable(golden));
    return;
  }
  QFile in(golden);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << "record it with VANTRY_UPDATE_REFERENCES=1";
  const QStringList expected = linesOf(QString::fromUtf8(in.readAll())), actual = linesOf(text);
  // The loop runs to the longer of the two lists, and value() yields "<missing>" past the end of
  // the shorter one, so a lost or added last line fails too. ASSERT_EQ stops at the first
  // difference, since one inserted line shifts those after it.
  for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
    ASSERT_EQ(actual.value(i, QStringLiteral("<missing>")), expected.value(i, QStringLiteral("<missing>")))
        << "line " << i + 1;
}

TEST(FilterHistoryDebugDumpTest, FriendsAndEmptyInputsKeepEverySection) {
  // A friend's empty history: no local section, no live line, "(none" forms, one day block.
  const QString friendText = dump::filterHistoryDebugDump(QStringLiteral("friend-7"), false, QStringLiteral("Bo"),
                                                          {dumpDevice("dev-a", "ios", true)}, {}, std::nullopt, kDumpNow,
                                                          0, std::nullopt);
  // Index 6 is the seventh line. The empty line right after it shows that the header ends with
  // is_self when no live value is given.
  const QStringList lines = linesOf(friendText);
  EXPECT_EQ(lines[6], QStringLiteral("is_self: false"));
  EXPECT_EQ(lines[7], QString());
  EXPECT_FALSE(friendText.contains(QLatin1String("## This device (local)")));
  EXPECT_FALSE(friendText.contains(QLatin1String("live_self_on")));
  EXPECT_EQ(section(friendText, QStringLiteral("## Raw history events (newest first as returned; full list)")),
            (QStringList{QStringLiteral("## Raw history events (newest first as returned; full list)"), QStringLiteral("count: 0"),
                         QStringLiteral("(none — UI shows \"No filter activity yet\"; coverage is 0 / unknown)")}));
  EXPECT_TRUE(lines.contains(QStringLiteral("distinct_device_ids: []")));
  EXPECT_TRUE(lines.contains(QStringLiteral("in_devices_rpc_but_no_history_events: [\"dev-a\"]")));
  EXPECT_TRUE(lines.contains(QStringLiteral("## Reconstructed intervals + coverage (last 0 calendar days, ending today)")));
  EXPECT_EQ(friendText.count(QLatin1String("### day ")), 1) << "0 days still reconstructs today";
  // Midnight to 15:30 is 15.5 x 3600 = 55800 s, and without events none of it is covered.
  EXPECT_TRUE(lines.contains(QStringLiteral("### day 2024-03-07  span_s=55800  coverage=0.0000  (0%)")));
  EXPECT_TRUE(lines.contains(QStringLiteral("  account_states: (none — no knowable devices)")));
  EXPECT_EQ(section(friendText, QStringLiteral("## Today bars (one per enrolled device, as the History screen draws them)")).mid(1),
            (QStringList{QStringLiteral("  device=dev-a… platform=ios events=0 intervals=0"),
                         QStringLiteral("    (nothing claimed today)")}));
  EXPECT_EQ(section(friendText, QStringLiteral("## Latest event per device (quick skim)")).size(), 1);
  EXPECT_TRUE(friendText.endsWith(QStringLiteral("\n\n— end dump —")));

  // No device list: every history id is enrolled and gets a bar, in id order.
  const std::vector<FilterStatusEvent> history{dumpEvent("zed", "ios", "2024-03-07T01:00:00Z", true),
                                               dumpEvent("abc", "macos", "2024-03-07T02:00:00Z", true)};
  const QString bare = dump::filterHistoryDebugDump(QStringLiteral("u"), false, QStringLiteral("U"), {}, history,
                                                    std::nullopt, kDumpNow, 1, std::nullopt);
  EXPECT_EQ(section(bare, QStringLiteral("## Devices (friend-share RPC / cached)")).mid(1),
            (QStringList{QStringLiteral("count: 0"), QStringLiteral("(none)")}));
  EXPECT_TRUE(bare.contains(QLatin1String("in_history_but_not_devices_rpc: [\"abc\", \"zed\"]")));
  // With no devices the line is left out altogether, whereas the friend's dump above, with one
  // device and no history, prints it.
  EXPECT_FALSE(bare.contains(QLatin1String("in_devices_rpc_but_no_history_events")));
  EXPECT_TRUE(bare.contains(QStringLiteral("  device abc… (macos) enrolled=true:")));
  const QStringList bars =
      section(bare, QStringLiteral("## Today bars (one per enrolled device, as the History screen draws them)"));
  // Five lines are the heading and two for each of the two devices, so indexes 1 and 3 are the
  // device lines. This has to hold before they are read.
  ASSERT_EQ(bars.size(), 5);
  EXPECT_TRUE(bars[1].startsWith(QStringLiteral("  device=abc… platform=macos events=1 intervals=1")));
  EXPECT_TRUE(bars[3].startsWith(QStringLiteral("  device=zed… platform=ios events=1 intervals=1")));
}

TEST(FilterHistoryDebugDumpTest, CoverageRoundsHalvesUpAndDaysFollowTheZone) {
  // On for the first hour of an eight-hour span: exactly 0.125, 13 per cent.
  const Date now = dumpAt("2024-03-07T08:00:00Z");
  // On at 00:00 and off at 01:00 gives 3600 / 28800 = 0.125. That is exact in binary, so 12.5 is a
  // true tie, and rounding to even would print 12%.
  const std::vector<FilterStatusEvent> history{dumpEvent("a", "macos", "2024-03-07T01:00:00Z", false, "userDisabled"),
                                               dumpEvent("a", "macos", "2024-03-07T00:00:00Z", true)};
  const QString text = dump::filterHistoryDebugDump(QStringLiteral("u"), false, QStringLiteral("U"), {}, history,
                                                    std::nullopt, now, 1, std::nullopt);
  EXPECT_TRUE(text.contains(QLatin1String("### day 2024-03-07  span_s=28800  coverage=0.1250  (13%)"))) << qPrintable(text);
  {
    // East of UTC a local midnight lies on the previous UTC date; a past day spans 86400 s, today ends now.
    DumpZone tokyo("Asia/Tokyo");
    const QString east = dump::filterHistoryDebugDump(QStringLiteral("u"), false, QStringLiteral("U"), {}, {},
                                                      std::nullopt, kDumpNow, 2, std::nullopt);
    EXPECT_TRUE(east.contains(QLatin1String("timezone: Asia/Tokyo (secondsFromGMT=32400)"))) << qPrintable(east);
    EXPECT_TRUE(east.contains(QLatin1String("### day 2024-03-06  span_s=86400 "))) << qPrintable(east);
    EXPECT_TRUE(east.contains(QLatin1String("### day 2024-03-07  span_s=1800 "))) << qPrintable(east);
  }
  {
    // The spring change in Berlin makes a 23-hour day.
    DumpZone berlin("Europe/Berlin");
    const QString spring = dump::filterHistoryDebugDump(QStringLiteral("u"), false, QStringLiteral("U"), {}, {},
                                                        std::nullopt, dumpAt("2024-04-01T12:00:00Z"), 2, std::nullopt);
    EXPECT_TRUE(spring.contains(QLatin1String("### day 2024-03-30  span_s=82800 "))) << qPrintable(spring);
  }
}

// The guard's lines in the own page's copy: the report's, this device, then the
// guard's pseudo-device and its counts.
TEST(FilterHistoryDebugDumpTest, TheGuardLinesNameThisDeviceFirst) {
  const std::vector<QString> lines = currentChromeGuardDebugLines();
  // Gives the index of the first line with the prefix, or lines.size() when there is none; the
  // ASSERT_LT below catches that before lines[self] is read.
  const auto at = [&](const QString &prefix) {
    return std::find_if(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(prefix); }) - lines.begin();
  };
  const ptrdiff_t self = at(QStringLiteral("this_device_id: "));
  ASSERT_LT(size_t(self), lines.size());
  EXPECT_EQ(lines[size_t(self)], QStringLiteral("this_device_id: ") + FilterDeviceID::current());
  // The offsets fix the tail of the list: six lines, from this device's id to the sync error as
  // the last. The number of lines before them is left open.
  EXPECT_EQ(at(QStringLiteral("chrome_device_id: ")), self + 1);
  EXPECT_EQ(at(QStringLiteral("chrome_sync_error: ")), self + 5);
  EXPECT_EQ(size_t(self + 6), lines.size());
}

// The history page's copy button puts the dump of what it shows on the
// pasteboard and says so for two seconds after the first of two copies.
TEST(FilterHistoryDebugDumpTest, TheHistoryPageCopiesItsDump) {
  // The page and the expected dump need the same "now", or the times in the two texts would
  // differ.
  platform::Clock::setFixed(kDumpNow);
  {
    FilterDetailView page;
    page.name = QStringLiteral("Bo");
    page.devices = ownDevices();
    page.history = ownHistory();
    // The window is 4000 high so that the copy button lies inside it without scrolling; its bottom
    // edge is checked before the tap.
    ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {660, 4000});
    h.update();
    platform::Pasteboard::setString(QStringLiteral("before"));
    ASSERT_TRUE(h.find(QStringLiteral("filter-history-copy-debug")).exists());
    ASSERT_LT(h.find(QStringLiteral("filter-history-copy-debug")).frame().bottom(), 4000);
    h.tap(h.find(QStringLiteral("filter-history-copy-debug")));
    h.update();
    // The page was given no user id, live state or local extras, so the expected call passes an
    // empty id, false and two nullopts, with 7 days.
    EXPECT_EQ(platform::Pasteboard::string(),
              dump::filterHistoryDebugDump(QString(), false, QStringLiteral("Bo"), ownDevices(), ownHistory(), std::nullopt,
                                           kDumpNow, 7, std::nullopt))
        << "a friend's page: no local section";
    EXPECT_TRUE(h.findText(QStringLiteral("Copied — paste into a chat")).exists());
    // First copy at 0 s, second at 1.0 s, check at 2.1 s. The resting label is back only 1.1 s
    // after the second copy, so that tap does not restart the two seconds.
    h.advance(1.0);
    h.tap(h.find(QStringLiteral("filter-history-copy-debug")));
    h.advance(1.1);
    EXPECT_TRUE(h.findText(QStringLiteral("Copy history for debugging")).exists()) << "2 s after the first copy";
  }
  platform::Clock::useSystem();
}

}  // namespace
