// Update evidence read from a fake /proc/stat and unattended-upgrades log,
// and the classification of user-disabled stops against it.
#include "Filter/FilterUpdateEvidence.h"
#include "Filter/FilterUptimeService.h"

#include "platform/core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace vantry {
namespace {

// Pass only text that parses, because the result is dereferenced at once.
platform::Date utc(const char *text) { return *platform::Iso8601::parseEither(QString::fromLatin1(text)); }

// The log's own form: local time, comma and milliseconds, level, message.
QByteArray rebootLine(platform::Date at) {
  // The log carries no zone, so the instant is written in the machine's local time; the tests then
  // give the same result in whatever zone they run.
  return at.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
         ",123 WARNING Found /var/run/reboot-required, rebooting\n";
}

// Points the evidence reader at two paths in a temporary directory through its settings keys.
// Neither file exists at first, so a test that writes nothing sees both as unreadable.
class UpdateEvidenceTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString statPath, logPath;
  void SetUp() override {
    platform::UserDefaults::resetForTesting();
    statPath = dir.filePath(QStringLiteral("stat"));
    logPath = dir.filePath(QStringLiteral("unattended-upgrades.log"));
    platform::UserDefaults::standard().set(QString::fromLatin1(FilterUpdateEvidence::kProcStatPathKey), statPath);
    platform::UserDefaults::standard().set(QString::fromLatin1(FilterUpdateEvidence::kUpgradesLogPathKey), logPath);
  }
  // Drops the path settings so that later tests in the same process do not look into a deleted
  // directory.
  void TearDown() override { platform::UserDefaults::resetForTesting(); }
  // Opening with WriteOnly truncates, so a second call replaces the content. The file is closed
  // when f goes out of scope, and the bytes are there before the next snapshot. A failed ASSERT
  // leaves only this helper, not the calling test.
  static void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

TEST_F(UpdateEvidenceTest, SnapshotNamesWhatItRead) {
  // No boot time: nothing else is read.
  auto s = FilterUpdateEvidence::snapshot();
  EXPECT_EQ(s.status, QStringLiteral("Cannot read boot time; no update exemption applied"));
  EXPECT_TRUE(s.reboots.empty());
  // An unknown boot time is a date in the far past, which cannot pass for a restart shortly after
  // a stop.
  EXPECT_LT(s.boot, utc("1000-01-01T00:00:00Z"));

  write(statPath, "cpu  1 2 3\nbtime 1714557899\nprocesses 7\n");
  s = FilterUpdateEvidence::snapshot();
  EXPECT_EQ(s.boot, platform::Date::fromUnixSeconds(1714557899));
  // The text between these two ends is the reason for the failure and is not pinned down here.
  EXPECT_TRUE(s.status.startsWith(QStringLiteral("Cannot read unattended-upgrades.log: ")));
  EXPECT_TRUE(s.status.endsWith(QStringLiteral("; no update exemption applied")));

  const platform::Date reboot = utc("2024-05-01T10:00:02Z");
  // Only the second line counts. The first is another message, the third has no readable time, and
  // the last mentions the file without "rebooting".
  write(logPath, "2024-05-01 09:00:00,001 INFO Starting unattended upgrades script\n" + rebootLine(reboot) +
                     "not a time,1 WARNING Found /var/run/reboot-required, rebooting\n"
                     "2024-05-01 11:00:00,001 INFO Found /var/run/reboot-required\n");
  s = FilterUpdateEvidence::snapshot();
  ASSERT_EQ(s.reboots.size(), 1u);
  // The line was written with ",123", yet the result equals the whole second: the milliseconds are
  // not kept.
  EXPECT_EQ(s.reboots[0], reboot);
  // 1714557899 is 36299 seconds after midnight UTC on 1 May, which is 10:04:59.
  EXPECT_EQ(s.status, QStringLiteral("Read unattended-upgrades.log tail; successful update reboots=1; boot=2024-05-01T10:04:59Z"));
}

// The kernel's own file reports no size: its boot time is read all the same.
TEST_F(UpdateEvidenceTest, TheKernelsBootTimeIsRead) {
  platform::UserDefaults::standard().set(QString::fromLatin1(FilterUpdateEvidence::kProcStatPathKey), QStringLiteral("/proc/stat"));
  // Reads the value a second way, independent of the code under test, to have something to compare
  // with.
  std::ifstream stat("/proc/stat");
  std::optional<long long> btime;
  for (std::string line; std::getline(stat, line);)
    if (line.rfind("btime ", 0) == 0) btime = std::stoll(line.substr(6));
  // Some environments offer no such line; the test is then skipped rather than failed.
  if (!btime) GTEST_SKIP() << "no btime in /proc/stat here";
  const auto s = FilterUpdateEvidence::snapshot();
  EXPECT_FALSE(s.status.startsWith(QStringLiteral("Cannot read boot time"))) << s.status.toStdString();
  EXPECT_EQ(s.boot, platform::Date::fromUnixSeconds(double(*btime)));
}

TEST_F(UpdateEvidenceTest, OnlyTheLastFourMebibytesAreRead) {
  // Needed first, since without a boot time the log is not opened at all.
  write(statPath, "btime 1714557899\n");
  // "x" then a reboot line: read whole, the line starts with "x" and is no
  // timestamp; one byte bigger, the tail starts at the line itself.
  const QByteArray line = rebootLine(utc("2024-05-01T10:00:02Z"));
  // At exactly the limit the file is read from its first byte and no reboot is found; one byte
  // more pushes the "x" out of the tail and the line counts.
  for (const auto &[size, expected] : {std::pair{FilterUpdateEvidence::kLogTailBytes, 0u},
                                      std::pair{FilterUpdateEvidence::kLogTailBytes + 1, 1u}}) {
    QByteArray bytes = "x" + line;
    // Spaces after the line's newline fill the file to the exact size without adding another log
    // entry.
    bytes.append(QByteArray(int(size - bytes.size()), ' '));
    write(logPath, bytes);
    EXPECT_EQ(FilterUpdateEvidence::snapshot().reboots.size(), expected) << size;
  }
  // A tail that starts inside a character still reads the rest.
  QByteArray bytes = "\xC3\xA9\n" + line;
  // The file is one byte over the limit, so the tail begins at the second byte of the two-byte
  // character. The newline after it keeps that broken piece apart from the reboot line.
  bytes.append(QByteArray(int(FilterUpdateEvidence::kLogTailBytes - bytes.size() + 1), ' '));
  write(logPath, bytes);
  EXPECT_EQ(FilterUpdateEvidence::snapshot().reboots.size(), 1u);
}

TEST_F(UpdateEvidenceTest, TheLogKeepsTheLastHundredLines) {
  for (int i = 0; i < 101; ++i) FilterUpdateEvidence::record(QStringLiteral("line %1").arg(i));
  const QStringList log = FilterUpdateEvidence::log();
  ASSERT_EQ(log.size(), 100);
  // The leading space shows that record() puts something before the message, so only the end is
  // compared.
  EXPECT_TRUE(log.front().endsWith(QStringLiteral(" line 1")));
  EXPECT_TRUE(log.back().endsWith(QStringLiteral(" line 100")));
}

TEST_F(UpdateEvidenceTest, UserDisabledStopsExcusedOnlyByAnUpdateRestart) {
  const auto stopAt = utc("2024-05-01T10:00:00Z");
  // The stop under test happens at 10:00:00 on device "mac"; the cases vary only the evidence and
  // the events that follow it.
  const FilterUptimeEvent stop{QUuid::createUuid(), "u", "mac", "macos", FilterEventKind::tunnelStopped,
                               FilterStopReason::userDisabled, stopAt};
  const auto next = [](const char *device, FilterEventKind kind, const char *at) {
    return FilterUptimeEvent{QUuid::createUuid(), "u", device, "macos", kind, std::nullopt, utc(at)};
  };
  // A null reboot stands for a log without any reboot line.
  struct Case {
    const char *name;
    const char *reboot;
    const char *boot;
    std::vector<FilterUptimeEvent> later;
    FilterStopReason expected;
  };
  const auto started = next("mac", FilterEventKind::tunnelStarted, "2024-05-01T11:14:58Z");
  // The first case passes with a reboot logged 2 seconds from the stop and a boot 44 min 59 s
  // after it. The others each break one condition: 3 seconds is too far, 45 min 1 s is too late,
  // and the device's own next event has to be a start, so a heartbeat in between spoils it even
  // when a start follows.
  const Case cases[] = {
      {"update restart", "2024-05-01T10:00:02Z", "2024-05-01T10:44:59Z", {started}, FilterStopReason::systemUpdate},
      {"reboot logged 3 s off", "2024-05-01T10:00:03Z", "2024-05-01T10:44:59Z", {started}, FilterStopReason::userDisabled},
      {"boot too late", "2024-05-01T10:00:02Z", "2024-05-01T10:45:01Z", {started}, FilterStopReason::userDisabled},
      {"next is a heartbeat", "2024-05-01T10:00:02Z", "2024-05-01T10:44:59Z",
       {next("mac", FilterEventKind::heartbeat, "2024-05-01T11:00:00Z"), started}, FilterStopReason::userDisabled},
      {"another device's start does not count", "2024-05-01T10:00:02Z", "2024-05-01T10:44:59Z",
       {next("other", FilterEventKind::tunnelStarted, "2024-05-01T10:50:00Z"),
        next("mac", FilterEventKind::heartbeat, "2024-05-01T11:00:00Z")},
       FilterStopReason::userDisabled},
      {"no reboot logged", nullptr, "2024-05-01T10:44:59Z", {started}, FilterStopReason::userDisabled},
  };
  for (const Case &c : cases) {
    // The snapshot is filled by hand, so no file is read and the settings paths play no part.
    FilterUpdateEvidence::Snapshot evidence;
    evidence.boot = utc(c.boot);
    if (c.reboot) evidence.reboots.push_back(utc(c.reboot));
    // The ledger includes the stop itself, followed by the later events in time order.
    std::vector<FilterUptimeEvent> ledger{stop};
    ledger.insert(ledger.end(), c.later.begin(), c.later.end());
    const FilterUptimeEvent result = FilterUptimeService::classifyStopEvent(stop, ledger, evidence);
    EXPECT_EQ(result.stopReason, c.expected) << c.name;
    // Reclassifying changes the reason but keeps the event's identity.
    EXPECT_EQ(result.id, stop.id) << c.name;
    // A stop that stays user-disabled is logged as well, so both outcomes leave a trace as the
    // newest line.
    const QString logged = FilterUpdateEvidence::log().back();
    EXPECT_TRUE(logged.contains(c.expected == FilterStopReason::systemUpdate ? QStringLiteral("Classified event=")
                                                                              : QStringLiteral("Unchanged event=")))
        << c.name;
  }
  // Other events pass untouched, without a log line.
  const int lines = int(FilterUpdateEvidence::log().size());
  EXPECT_EQ(FilterUptimeService::classifyStopEvent(started, {started}, {}), started);
  EXPECT_EQ(int(FilterUpdateEvidence::log().size()), lines);
}

}  // namespace
}  // namespace vantry
