/*
 * Checks how power evidence is gathered, printed, stored and read back. The fixture points the
 * readers at a temporary sysfs and procfs tree and a fixed shutdown probe, so a capture depends on
 * the files a test writes and not on the machine. From there the tests follow one entry's path:
 * power sources become a snapshot, a snapshot sits inside an entry, and an entry becomes a report
 * line or JSON in the events file. Values that could not be learned stay empty optionals and print
 * as "unknown".
 */
#include "FilterModelFixture.h"

#include "FilterPowerEvidence.h"

namespace vantry::testing {
namespace {

using namespace FilterPowerEvidence;

class FilterPowerEvidenceTest : public FilterModelTest {
 protected:
  void SetUp() override {
    // The base set-up runs before path() is used for the overrides, and TearDown undoes things in
    // the reverse order.
    FilterModelTest::SetUp();
    setPowerSupplyPath(path(QStringLiteral("power_supply")));
    setProcSysPath(path(QStringLiteral("proc_sys")));
    setShutdownProbe([] { return std::optional<bool>(false); });
  }
  void TearDown() override {
    // The overrides are set through free functions and outlive the fixture object, so the real
    // paths go back and the probe is cleared before the next test.
    setPowerSupplyPath(QStringLiteral("/sys/class/power_supply"));
    setProcSysPath(QStringLiteral("/proc/sys"));
    setShutdownProbe(nullptr);
    FilterModelTest::TearDown();
  }
  void supply(const QString &name, const std::map<QString, QByteArray> &files) {
    const QString dir = path(QStringLiteral("power_supply/") + name);
    QDir().mkpath(dir);
    // The added newline mimics sysfs, where attribute files end in one. The reader has to trim it,
    // or "Battery\n" would not match a type.
    for (const auto &[file, content] : files) writeFile(dir + QLatin1Char('/') + file, content + "\n");
  }
  static Entry entry(const QString &event) {
    Entry e;
    e.event = event;
    // This instant is 2026-03-01T07:05:09Z, the date the report line test spells out.
    e.snapshot.at = platform::Date::fromUnixSeconds(1772348709);
    return e;
  }
};

TEST_F(FilterPowerEvidenceTest, BatteryPercentFollowsTheCapacityRules) {
  struct Row {
    const char *name;
    std::vector<PowerSourceDescription> sources;
    std::optional<qint64> percent;
    std::optional<QString> source;
  };
  const QString ib = QStringLiteral("InternalBattery");
  // Percent is current over maximum, held to 0 to 100: 57 of 60 gives 95, 70 of 60 gives 100, -5
  // gives 0. A maximum of 0 gives no percent but still keeps the source. Mains alone sets neither
  // value, and with two batteries the later one overwrites both.
  const std::vector<Row> rows = {
      {"no battery", {{QStringLiteral("Mains"), QStringLiteral("AC Power"), 1, 1}}, std::nullopt, std::nullopt},
      {"57 of 60", {{ib, QStringLiteral("Battery Power"), 57, 60}}, 95, QStringLiteral("Battery Power")},
      {"max 0", {{ib, QStringLiteral("AC Power"), 5, 0}}, std::nullopt, QStringLiteral("AC Power")},
      {"above max", {{ib, std::nullopt, 70, 60}}, 100, std::nullopt},
      {"negative", {{ib, std::nullopt, -5, 60}}, 0, std::nullopt},
      {"state without capacities", {{ib, QStringLiteral("AC Power"), std::nullopt, std::nullopt}}, std::nullopt,
       QStringLiteral("AC Power")},
      {"last battery decides", {{ib, QStringLiteral("AC Power"), 10, 100}, {ib, QStringLiteral("Battery Power"), 20, 100}},
       20, QStringLiteral("Battery Power")},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Snapshot s;
    applyPowerSources(row.sources, s);
    EXPECT_EQ(s.batteryPercent, row.percent);
    EXPECT_EQ(s.powerSource, row.source);
  }
}

TEST_F(FilterPowerEvidenceTest, CaptureReadsSysfsAndProcfs) {
  // With the mains offline the source must come out as battery power.
  supply(QStringLiteral("AC"), {{QStringLiteral("type"), "Mains"}, {QStringLiteral("online"), "0"}});
  supply(QStringLiteral("BAT0"), {{QStringLiteral("type"), "Battery"},
                                  {QStringLiteral("energy_now"), "57"},
                                  {QStringLiteral("energy_full"), "60"}});
  // A battery with scope "Device" belongs to a peripheral such as a mouse. Its 5 percent must not
  // replace the 95 that BAT0 gives from 57 of 60.
  supply(QStringLiteral("hidpp_battery_0"),
         {{QStringLiteral("type"), "Battery"}, {QStringLiteral("scope"), "Device"}, {QStringLiteral("capacity"), "5"}});
  QDir().mkpath(path(QStringLiteral("proc_sys/kernel/random")));
  writeFile(path(QStringLiteral("proc_sys/kernel/random/boot_id")), "1b4e28ba-2fa1-11d2-883f-0016d3cca427\n");

  const Snapshot s = Snapshot::capture();
  EXPECT_EQ(s.at, now());
  EXPECT_EQ(s.batteryPercent, 95);
  EXPECT_EQ(s.powerSource, QStringLiteral("Battery Power"));
  EXPECT_EQ(s.bootSession, QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
  EXPECT_EQ(s.shuttingDown, false);
  EXPECT_FALSE(s.previousShutdownReason);
  // A name that carries slashes and parent steps yields no text.
  EXPECT_FALSE(sysctlText(QStringLiteral("kern.../../etc")));
}

TEST_F(FilterPowerEvidenceTest, ReportLinesCarryEveryItem) {
  Entry e = entry(QStringLiteral("sleep"));
  e.snapshot.bootSession = QStringLiteral("B");
  e.snapshot.shuttingDown = false;
  EXPECT_EQ(e.reportLine(), QStringLiteral("2026-03-01T07:05:09Z sleep boot=B shutdown=false battery=unknown% "
                                           "source=unknown previousShutdown=unknown reason=\u2014->\u2014"));
  // Resetting the snapshot drops the boot id and the shutdown flag, so the same entry now prints
  // "shutdown=unknown" where it printed "false" before.
  e.snapshot = {};
  e.snapshot.at = platform::Date::fromUnixSeconds(0);
  e.snapshot.batteryPercent = 40;
  e.originalReason = QStringLiteral("userDisabled");
  e.resolvedReason = QStringLiteral("systemReboot");
  EXPECT_TRUE(e.reportLine().endsWith(QStringLiteral("reason=userDisabled->systemReboot")));
  EXPECT_TRUE(e.reportLine().contains(QStringLiteral("shutdown=unknown battery=40% source=unknown")));
}

TEST_F(FilterPowerEvidenceTest, LoadLinesShowsTheNewestThirty) {
  EXPECT_EQ(loadLines(), std::vector<QString>{QStringLiteral("No provider power evidence recorded yet.")});
  QJsonArray a;
  // Entries are appended oldest first. Of 45 the last 30 remain, e16 to e45, still in file order.
  for (int i = 1; i <= 45; ++i) a.append(entry(QStringLiteral("e%1").arg(i)).toJson());
  writeFile(powerEventsFilePath(), QJsonDocument(a).toJson());
  const auto lines = loadLines();
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_TRUE(lines.front().contains(QStringLiteral(" e16 ")));
  EXPECT_TRUE(lines.back().contains(QStringLiteral(" e45 ")));

  // An entry without a snapshot does not decode, and a file with no usable entry reads the same as
  // no file at all.
  writeFile(powerEventsFilePath(), R"([{"event":"sleep"}])");
  EXPECT_EQ(loadLines(), std::vector<QString>{QStringLiteral("No provider power evidence recorded yet.")});
}

TEST_F(FilterPowerEvidenceTest, EntriesRoundTripAndRejectWrongTypes) {
  Entry e = entry(QStringLiteral("wake"));
  e.snapshot.batteryPercent = 50;
  e.snapshot.shuttingDown = true;
  EXPECT_EQ(Entry::fromJson(e.toJson()), e);
  QJsonObject bad = e.toJson();
  // toObject() returns a copy, so the changed snapshot has to be put back into the outer object.
  // The number 1 must not pass for true.
  QJsonObject snap = bad.value(QLatin1String("snapshot")).toObject();
  snap.insert(QLatin1String("shuttingDown"), 1);
  bad.insert(QLatin1String("snapshot"), snap);
  EXPECT_FALSE(Entry::fromJson(bad));
}

}  // namespace
}  // namespace vantry::testing
