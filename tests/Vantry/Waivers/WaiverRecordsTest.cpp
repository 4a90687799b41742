// Waiver targets and their keys, the ask rows as the backend sends them, and
// the sentences and times shown for an ask.
#include "Habits/DelayWaiver.h"

#include "platform/core/Json.h"

#include <gtest/gtest.h>

namespace vantry {
namespace {

using Field = HabitPendingEdit::Field;
using Target = DelayWaiverTarget;
const QString kHabit = QStringLiteral("0b8e7c1a-2f3d-4e5f-8a9b-1c2d3e4f5a6b");

// Both directions are checked for each kind of target: key() writes the text and fromKey() must
// read back an equal target. The filter edit's own id holds a colon, so everything after
// "filter.edit:" has to stay whole: "filter.edit:allowDomain:example.com" gives back the id
// "allowDomain:example.com", not just "allowDomain".
TEST(WaiverTargets, KeysRoundTrip) {
  const std::vector<std::pair<Target, QString>> rows{
      {Target::filterEdit(QStringLiteral("allowDomain:example.com")), "filter.edit:allowDomain:example.com"},
      {Target::filterDelay(), "filter.delay"},
      {Target::habitEdit(kHabit, Field::goal), "habit.edit:" + kHabit + ":goal"},
      {Target::habitEdit(kHabit, Field::verificationMethods), "habit.edit:" + kHabit + ":verificationMethods"},
      {Target::habitDelay(kHabit), "habit.delay:" + kHabit}};
  for (const auto &[target, key] : rows) {
    EXPECT_EQ(target.key(), key);
    EXPECT_EQ(Target::fromKey(key), target) << key.toStdString();
  }
}

// Matching is exact and case-sensitive. An unknown field, a capital letter, an empty or missing
// part and a surplus part each give no target, where a guess would point an approval at the wrong
// change.
TEST(WaiverTargets, KeysThatNameNothing) {
  for (const QString &key :
       {QString(), QStringLiteral("habit.edit:") + kHabit + QStringLiteral(":goalMinutes"),
        QStringLiteral("habit.edit:") + kHabit + QStringLiteral(":Goal"), QStringLiteral("habit.edit:") + kHabit,
        QStringLiteral("habit.edit::goal"), QStringLiteral("habit.delay:"), QStringLiteral("habit.delay"),
        QStringLiteral("filter.edit:"), QStringLiteral("filter.edit"), QStringLiteral("filter.delay:x"),
        QStringLiteral("habit.delay:") + kHabit + QStringLiteral(":x"), QStringLiteral("Filter.delay"),
        QStringLiteral("something")})
    EXPECT_EQ(Target::fromKey(key), std::nullopt) << key.toStdString();
}

// A row with every required key and no decision. The optional times come in both shapes the reader
// must accept: lands_at is null and decided_at is absent.
QJsonObject row() {
  return QJsonObject{{"id", "w1"},        {"from_user_id", "a"}, {"to_user_id", "b"}, {"target", "filter.delay"},
                     {"subject", "Relax"}, {"approved", false},   {"lands_at", QJsonValue::Null}};
}

TEST(WaiverRows, RequiredAndOptionalKeys) {
  const auto w = DelayWaiver::fromBackendJson(row());
  ASSERT_TRUE(w);
  EXPECT_EQ(w->landsAt, std::nullopt);
  EXPECT_EQ(w->decidedAt, std::nullopt);
  EXPECT_FALSE(w->approved);

  // A required key fails the whole row both when it is absent and when it is null, so no
  // half-filled waiver comes out.
  for (const char *key : {"id", "from_user_id", "to_user_id", "target", "subject", "approved"}) {
    QJsonObject missing = row(), null = row();
    missing.remove(QLatin1String(key));
    null.insert(QLatin1String(key), QJsonValue::Null);
    EXPECT_FALSE(DelayWaiver::fromBackendJson(missing)) << key;
    EXPECT_FALSE(DelayWaiver::fromBackendJson(null)) << key;
  }
  QJsonObject wrong = row();
  // The type counts too: the text "true" is not taken for the boolean true.
  wrong.insert(QLatin1String("approved"), QStringLiteral("true"));
  EXPECT_FALSE(DelayWaiver::fromBackendJson(wrong));
}

TEST(WaiverTexts, RequestSentence) {
  const platform::Date now = platform::Date::fromReferenceSeconds(700000000);
  // Times are built as text and read back, so each row runs through the same parsing as a backend
  // value.
  const auto at = [&](double s) { return waiverTimeText(now.addingTimeInterval(s)); };
  struct Row {
    QString subject;
    std::optional<QString> landsAt;
    QString expected;
  };
  // The wait is told in its largest whole unit, rounded down: 90 minutes gives "1 hour", and 3
  // days and 5 seconds gives "3 days". A past, unreadable or absent time drops the duration for
  // the general wording. Only the subject's first letter is lowered, so "Lower The Goal" keeps its
  // other capitals, and an empty subject leaves two spaces in the sentence.
  const std::vector<Row> rows{
      {"Allow example.com", at(90 * 60), "Ann wants to allow example.com now instead of waiting 1 hour."},
      {"lower the goal", at(3 * 86400 + 5), "Ann wants to lower the goal now instead of waiting 3 days."},
      {"Lower The Goal", at(600), "Ann wants to lower The Goal now instead of waiting 10 minutes."},
      {"Allow it", at(59), "Ann wants to allow it now instead of waiting less than a minute."},
      {"Allow it", at(60), "Ann wants to allow it now instead of waiting 1 minute."},
      {"Allow it", at(-60), "Ann wants to allow it now, ahead of their edit delay."},
      {"Allow it", QStringLiteral("yesterday"), "Ann wants to allow it now, ahead of their edit delay."},
      {"Allow it", std::nullopt, "Ann wants to allow it now, ahead of their edit delay."},
      {"", std::nullopt, "Ann wants to  now, ahead of their edit delay."}};
  for (const Row &r : rows)
    EXPECT_EQ(waiverRequestText(QStringLiteral("Ann"), r.subject, waiverTimeLeft(r.landsAt, now)), r.expected);
}

TEST(WaiverTexts, Timestamps) {
  const platform::Date t = platform::Date::fromUnixSeconds(1709632800);  // 2024-03-05T10:00:00Z
  // Writing cuts the fraction off without rounding: 0.75 s past 10:00:00 still reads 10:00:00.
  EXPECT_EQ(waiverTimeText(t.addingTimeInterval(0.75)), "2024-03-05T10:00:00Z");
  EXPECT_EQ(waiverTimestamp(QStringLiteral("2024-03-05T10:00:00Z")), t);
  // Reading, unlike writing, keeps a fraction.
  EXPECT_EQ(waiverTimestamp(QStringLiteral("2024-03-05T10:00:00.500Z")), t.addingTimeInterval(0.5));
  // Six decimals and a numeric offset must be readable as well; only success is checked here, not
  // the exact instant.
  EXPECT_EQ(waiverTimestamp(QStringLiteral("2024-03-05T10:00:00.123456+00:00")).has_value(), true);
  EXPECT_EQ(waiverTimestamp(QString()), std::nullopt);
  EXPECT_EQ(waiverTimestamp(std::nullopt), std::nullopt);
  EXPECT_EQ(waiverTimestamp(QStringLiteral("5 March")), std::nullopt);
}

}  // namespace
}  // namespace vantry
