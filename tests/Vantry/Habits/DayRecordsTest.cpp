// Day records: display names, row ids, day keys and the report's JSON form.
#include "Habits/DayReport.h"
#include "Habits/DisplayNameFromEmail.h"

#include "platform/core/Calendar.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace vantry {
namespace {

// Pins the small text rules that day records rest on: a friendly name from an address, a
// repeatable row id, lenient day keys and a report whose unset fields stay out of its JSON. The
// functions are called directly, without a controller or stored state. Day keys link the last two
// parts, as the water lookup takes the date that a key is read into.
TEST(DisplayNameFromEmailTest, NamesEveryoneTheSameWay) {
  const struct {
    const char *address;
    const char *name;
  } cases[] = {
      {"", "friend"},
      {" \n\t ", "friend"},
      {"john.doe@example.com", "John"},
      {"MARY_ann@example.com", "Mary"},
      {"  anna-lena@example.com \n", "Anna"},
      {"42bob@example.com", "Bob"},
      {"élodie.m@example.fr", "Élodie"},
      {"@bob.smith", "Bob"},       // no local part: the piece after the at sign
      {"@@x9@", "X"},
      {"1234@example.com", "1234"},  // no letters: the local part stays whole
      {"1234", "1234"},
      {"bob42", "Bob"},
      {"ßig@example.com", "SSig"},  // one character upper-cased into two
      {"@", "@"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(displayNameFromEmail(QString::fromUtf8(c.address)), QString::fromUtf8(c.name)) << c.address;
}

TEST(DayReportRowIdTest, OneRowPerUserAndDay) {
  // The id is computed from the user and the day, so the same pair gives the same row each time.
  // Capitals in the user id must not matter.
  const QString upper = dayReportRowId(QStringLiteral("ABC-User"), QStringLiteral("2024-03-07"));
  EXPECT_EQ(upper, dayReportRowId(QStringLiteral("abc-user"), QStringLiteral("2024-03-07")));
  EXPECT_NE(upper, dayReportRowId(QStringLiteral("abc-user"), QStringLiteral("2024-03-08")));
  // SHA-256 of "vantry.dayreport|abc-user|2024-03-07", version 4 and the RFC 4122 variant set.
  EXPECT_EQ(upper, QStringLiteral("4A8BCBF1-A592-4FCC-B4BB-A53DACAF5D6C"));
}

TEST(DateFromDayKeyTest, ReadsKeysLeniently) {
  const platform::Date march7 = *platform::Calendar::date(2024, 3, 7);
  // Empty pieces and pieces that are not numbers are dropped, and exactly three must remain.
  // "x-2024-03-07" therefore works, while "2024-03-0x7" keeps two and fails. The three must also
  // form a real date, which rules out 30 February.
  const struct {
    const char *key;
    bool found;
  } cases[] = {
      {"2024-03-07", true}, {"2024-3-7", true},     {"2024--03-07", true}, {"2024-03-07-", true},
      {"x-2024-03-07", true}, {"2024-03", false},   {"2024-03-07-01", false}, {"", false},
      {"2024-13-07", false}, {"2024-02-30", false}, {"2024-03-0x7", false},
  };
  for (const auto &c : cases) {
    const auto date = dateFromDayKey(QString::fromLatin1(c.key));
    EXPECT_EQ(date.has_value(), c.found) << c.key;
    if (c.found && date) {
      EXPECT_EQ(*date, march7) << c.key;
    }
  }
}

TEST(DayReportJsonTest, MinimalReportRoundTrips) {
  const auto doc = QJsonDocument::fromJson(R"({"user_id":"u1","day":"2024-03-07"})");
  const auto report = DayReport::fromJson(doc.object(), platform::json::DateForm::Iso8601);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->isEmpty());
  const QJsonObject again = report->toJson();
  EXPECT_EQ(again.value("recordings").toArray().size(), 0);
  EXPECT_TRUE(again.value("naps").isArray());
  // Single values that are unset are left out, whereas the lists above are written as empty
  // arrays.
  for (const char *absent : {"sleep_start", "wake_at", "water_oz"}) EXPECT_FALSE(again.contains(absent)) << absent;
  // The day is required: without it no report is made.
  EXPECT_FALSE(DayReport::fromJson(QJsonDocument::fromJson(R"({"user_id":"u1"})").object(),
                                   platform::json::DateForm::Iso8601));
  DayReport withWater = *report;
  // 0 ml is a recorded amount, so the report no longer counts as empty. The lookup returns 0 for
  // that day and nothing for a day without a report.
  withWater.waterMilliliters = 0;
  EXPECT_FALSE(withWater.isEmpty());
  EXPECT_EQ(dayReportWaterMilliliters({withWater}, *dateFromDayKey(QStringLiteral("2024-03-07"))), 0);
  EXPECT_EQ(dayReportWaterMilliliters({withWater}, *dateFromDayKey(QStringLiteral("2024-03-08"))), std::nullopt);
}

}  // namespace
}  // namespace vantry
