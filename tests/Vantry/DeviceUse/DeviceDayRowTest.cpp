/*
 * Checks the conversions around a device's day row, which holds one device's readings for one UTC
 * day in lists of optional slots: 96 quarter hours for domains, unlocked time and quarter steps,
 * 24 hours for hourly steps. Local blocks and step samples are sorted into rows, rows are expanded
 * back into timed blocks, and both are merged into one list. Throughout, an empty slot means no
 * reading and is kept apart from zero, and where two readings meet in a slot the larger one wins.
 * The last test takes rows through JSON and back.
 */
#include "filter-model/src/DeviceDayRow.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace vantry;
using Slots = DeviceDayRow::Slots;

namespace {
// The text must end in Z. Without it the time would be read in the machine's own zone and the slot
// numbers below would shift.
platform::Date utc(const char *iso) {
  return platform::Date::fromQDateTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate));
}
// Leaves platform and all lists unset, so each test fills only those it is about.
DeviceDayRow row(const QString &day) {
  DeviceDayRow r;
  r.deviceId = QStringLiteral("D1");
  r.day = day;
  return r;
}
// The start needn't lie on a quarter hour, since sorting into slots is part of what is tested.
FilterTrafficBlock local(const char *iso, std::optional<qint64> unlocked, qint64 distinct) {
  FilterTrafficBlock b;
  b.start = utc(iso);
  b.unlockedSeconds = unlocked;
  b.distinctDomainCount = distinct;
  return b;
}
}  // namespace

TEST(DeviceDayRowTest, ExpandsIntoBlocksAndStepsOnTheUtcGrid) {
  // The day must be a real date written as yyyy-MM-dd: month 13, an empty text, another order and
  // a one-digit month each give nothing, although both lists hold values.
  for (const char *bad : {"2025-13-01", "", "14/03/2025", "2025-3-14"}) {
    DeviceDayRow r = row(QString::fromLatin1(bad));
    r.distinctDomains = Slots{1};
    r.steps = Slots{5};
    EXPECT_TRUE(r.trafficBlocks().empty()) << bad;
    EXPECT_TRUE(r.hourlySteps().empty()) << bad;
  }
  DeviceDayRow domains = row(QStringLiteral("2025-03-14"));
  // Slot i starts i times 15 minutes after UTC midnight, so slot 2 is 00:30. The zero in slot 0
  // still makes a block, while the empty slot 1 makes none.
  domains.distinctDomains = Slots{0, std::nullopt, 3};
  const auto blocks = domains.trafficBlocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].blockStart, utc("2025-03-14T00:00:00Z"));
  EXPECT_EQ(blocks[0].distinctDomainCount, 0);
  EXPECT_EQ(blocks[1].blockStart, utc("2025-03-14T00:30:00Z"));
  EXPECT_EQ(blocks[1].distinctDomainCount, 3);
  EXPECT_FALSE(blocks[1].unlockedSeconds);

  DeviceDayRow unlocked = row(QStringLiteral("2025-03-14"));
  // One list with a value is enough for a block. The domain count isn't optional there, so it
  // reads 0.
  unlocked.unlockedSeconds = Slots{std::nullopt, 120};
  ASSERT_EQ(unlocked.trafficBlocks().size(), 1u);
  EXPECT_EQ(unlocked.trafficBlocks()[0].unlockedSeconds, 120);
  EXPECT_EQ(unlocked.trafficBlocks()[0].distinctDomainCount, 0);

  DeviceDayRow longLists = row(QStringLiteral("2025-03-14"));
  // The parentheses matter: they make 100 slots holding 1, where braces would make two slots.
  // Whatever lies beyond the 96 quarters or 24 hours of a day is dropped.
  longLists.distinctDomains = Slots(100, 1);
  longLists.steps = Slots(30, 7);
  EXPECT_EQ(longLists.trafficBlocks().size(), 96u);
  EXPECT_EQ(longLists.hourlySteps().size(), 24u);

  DeviceDayRow steps = row(QStringLiteral("2025-03-14"));
  // Unlike domain counts, steps of zero or less are left out, so only the 5 in hour 1 remains.
  steps.steps = Slots{0, 5, std::nullopt, -2};
  steps.stepsQuarter = Slots{std::nullopt, 9};
  ASSERT_EQ(steps.hourlySteps().size(), 1u);
  EXPECT_EQ(steps.hourlySteps()[0], std::make_pair(utc("2025-03-14T01:00:00Z"), qint64(5)));
  ASSERT_EQ(steps.quarterSteps().size(), 1u);
  EXPECT_EQ(steps.quarterSteps()[0], std::make_pair(utc("2025-03-14T00:15:00Z"), qint64(9)));
}

TEST(DeviceDayRowTest, BuildsRowsKeepingTheLargerReading) {
  // The blocks come in unsorted and the rows go out sorted by day. 23:50 and 23:59:59 both fall in
  // slot 23 × 4 + 3 = 95, where each field takes its own maximum: 45 seconds from one block and 7
  // domains from the other.
  const auto rows = DeviceDayRow::fromLocalBlocks(
      {local("2025-03-15T00:00:00Z", 10, 1), local("2025-03-14T23:59:59Z", 30, 7),
       local("2025-03-14T23:50:00Z", 45, 2), local("2025-03-13T12:00:00Z", std::nullopt, 4),
       local("2025-03-13T12:05:00Z", 10, 0)},
      QStringLiteral("mac"), QStringLiteral("macos"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].day, QStringLiteral("2025-03-13"));
  EXPECT_EQ(rows[1].day, QStringLiteral("2025-03-14"));
  EXPECT_EQ(rows[2].day, QStringLiteral("2025-03-15"));
  EXPECT_EQ((*rows[0].unlockedSeconds)[48], 10) << "an absent reading gives way to a value";
  EXPECT_EQ((*rows[0].distinctDomains)[48], 4);
  EXPECT_EQ((*rows[1].unlockedSeconds)[95], 45);
  EXPECT_EQ((*rows[1].distinctDomains)[95], 7);
  EXPECT_EQ((*rows[2].unlockedSeconds)[0], 10);
  // Slots that no block touched stay empty instead of becoming zero.
  EXPECT_FALSE((*rows[2].unlockedSeconds)[1]);
  EXPECT_EQ(rows[2].platform, QStringLiteral("macos"));
  EXPECT_FALSE(rows[2].steps);

  const auto hours = DeviceDayRow::fromHourlySteps(
      {{utc("2025-03-14T09:10:00Z"), 300}, {utc("2025-03-14T09:50:00Z"), 200}, {utc("2025-03-14T10:00:00Z"), 0}},
      QStringLiteral("mac"), QStringLiteral("macos"));
  ASSERT_EQ(hours.size(), 1u);
  EXPECT_EQ((*hours[0].steps)[9], 300) << "the largest sample, not the sum";
  EXPECT_EQ((*hours[0].steps)[10], 0);
  EXPECT_EQ(hours[0].hourlySteps().size(), 1u) << "a zero is stored but not read back";
  const auto quarters = DeviceDayRow::fromQuarterSteps({{utc("2025-03-14T09:20:00Z"), 12}}, QStringLiteral("mac"),
                                                       QStringLiteral("macos"));
  ASSERT_EQ(quarters.size(), 1u);
  EXPECT_EQ(quarters[0].stepsQuarter->size(), 96u);
  // 09:20 lies in the quarter starting at 09:15, which is slot 9 × 4 + 1 = 37.
  EXPECT_EQ((*quarters[0].stepsQuarter)[37], 12);
  EXPECT_FALSE(quarters[0].steps);

  EXPECT_TRUE(DeviceDayRow::fromLocalBlocks({}, QStringLiteral("m"), QStringLiteral("macos")).empty());
  EXPECT_TRUE(DeviceDayRow::fromHourlySteps({}, QStringLiteral("m"), QStringLiteral("macos")).empty());
  EXPECT_TRUE(mergeTrafficBlocks({}, {}).empty());
}

TEST(DeviceDayRowTest, MergesRowsIntoLocalBlocks) {
  DeviceDayRow r = row(QStringLiteral("2025-03-14"));
  r.distinctDomains = Slots{5, 2};
  r.unlockedSeconds = Slots{std::nullopt, 30};
  // Blocks made from rows alone have counts but no domain names and no query total, as a row
  // doesn't carry them.
  const auto fromRowsOnly = mergeTrafficBlocks({}, {r});
  ASSERT_EQ(fromRowsOnly.size(), 2u);
  EXPECT_TRUE(fromRowsOnly[0].domains.empty());
  EXPECT_FALSE(fromRowsOnly[0].totalQueryCount);
  EXPECT_EQ(fromRowsOnly[1].unlockedSeconds, 30);

  FilterTrafficBlock mine = local("2025-03-14T00:00:00Z", std::nullopt, 3);
  mine.domains = {QStringLiteral("example.org")};
  mine.totalQueryCount = 11;
  // Both sides have a block at 00:00 and these become one: the count is the larger of 3 and 5,
  // while names and query total stay from the local block. The row's 00:15 slot is added as the
  // second block.
  const auto merged = mergeTrafficBlocks({mine}, {r});
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].distinctDomainCount, 5);
  EXPECT_EQ(merged[0].domains, mine.domains);
  EXPECT_EQ(merged[0].totalQueryCount, 11);
}

TEST(DeviceDayRowTest, JsonKeepsNullsAndReadsBothKeyForms) {
  const auto parse = [](const char *json) {
    return DeviceDayRow::fromJson(QJsonDocument::fromJson(QByteArray(json)).object());
  };
  // A null list reads as absent, a null inside a list as an empty slot, and the unknown key "x" is
  // ignored.
  const auto camel = parse(R"({"deviceId":"D","day":"2025-03-14","unlockedSeconds":null,"steps":[null,5],"x":1})");
  ASSERT_TRUE(camel);
  EXPECT_FALSE(camel->platform);
  EXPECT_FALSE(camel->unlockedSeconds);
  EXPECT_EQ(camel->steps, (Slots{std::nullopt, 5}));
  const auto snake = parse(R"({"device_id":"D","day":"2025-03-14","platform":"ios","steps_quarter":[1]})");
  ASSERT_TRUE(snake);
  EXPECT_EQ(snake->platform, QStringLiteral("ios"));
  EXPECT_EQ(snake->stepsQuarter, (Slots{1}));
  EXPECT_FALSE(parse(R"({"deviceId":"D"})")) << "no day";
  EXPECT_FALSE(parse(R"({"day":"2025-03-14"})")) << "no device";

  DeviceDayRow bare = row(QStringLiteral("2025-03-14"));
  // Writing uses the underscore names and leaves out what isn't set. QJsonObject gives its keys
  // sorted, hence "day" first.
  EXPECT_EQ(bare.toJson().keys(), (QStringList{QStringLiteral("day"), QStringLiteral("device_id")}));
  bare.steps = Slots{std::nullopt, 3};
  // An empty slot is written as null to hold its place. Leaving it out would move the 3 to an
  // earlier hour.
  EXPECT_EQ(bare.toJson().value(QStringLiteral("steps")).toArray(), (QJsonArray{QJsonValue(), 3}));
  EXPECT_EQ(DeviceDayRow::fromJson(bare.toJson()), bare);
}
