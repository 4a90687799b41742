/*
 * Checks how a UserHabit is read from and written to JSON, including the older keys and texts that
 * must still be understood. Most cases start from one minimal valid record, add or change a few
 * keys, parse it with UserHabit::fromJson and inspect the fields, the rewritten object or both.
 * Reading also normalises: places, water goals and verification methods can come out in a
 * different form from the one stored. A value of the wrong shape rejects the whole record and
 * fills the error text, while an absent optional key does not. Methods get a new identity on each
 * read, so whole-habit comparisons have to copy the ids across first.
 */
#include "Habits/UserHabit.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace vantry::user_habit_json_test {
using platform::json::DateForm;

namespace {
// Text that does not parse becomes an empty object without any error. A typo in a case that
// expects a failed read would therefore still pass, for the wrong reason.
QJsonObject obj(const QByteArray &json) { return QJsonDocument::fromJson(json).object(); }

// A stored habit with only the required keys, plus whatever the case adds.
QJsonObject minimalHabit(const QByteArray &extraJsonFields = {}, const char *name = "Read",
                         const char *configValue = "10 min") {
  // The pieces are joined as raw text with no escaping, so the name and config value must not
  // contain quotes or backslashes. The extra fields are one or more complete members separated by
  // commas, without a leading comma.
  QByteArray json = "{\"templateName\":\"" + QByteArray(name) +
                    "\",\"icon\":\"book\",\"color\":\"#879C73\","
                    "\"configValue\":\"" +
                    QByteArray(configValue) +
                    "\","
                    "\"verificationMethod\":{\"name\":\"Video\",\"icon\":\"video\",\"type\":\"video\"}";
  // The comma is added only when something follows, because a trailing comma is not valid JSON and
  // would leave the parsed object empty.
  if (!extraJsonFields.isEmpty()) json += "," + extraJsonFields;
  json += "}";
  return obj(json);
}

// Kept as text so that it can be spliced into a larger record or parsed alone. The differing names
// tell which place a read picked.
const char *kPlaceA = R"({"latitude":1,"longitude":2,"locationName":"Gym"})";
const char *kPlaceB = R"({"latitude":3,"longitude":4,"locationName":"Park"})";
}  // namespace

// A non-empty list takes priority and the single place is then ignored. An empty list counts as no
// list, so the single place still fills it, and with neither key the habit simply has no places.
TEST(UserHabitJson, LegacySinglePlaceIsReadWhenTheListIsAbsentOrEmpty) {
  struct Row {
    const char *name;
    QByteArray fields;
    std::vector<QString> expected;
  };
  const std::vector<Row> rows = {
      {"only location", QByteArray("\"location\":") + kPlaceA, {"Gym"}},
      {"empty list and location", QByteArray("\"locations\":[],\"location\":") + kPlaceA, {"Gym"}},
      {"list wins over location",
       QByteArray("\"locations\":[") + kPlaceB + "],\"location\":" + kPlaceA,
       {"Park"}},
      {"neither", "", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const auto habit = UserHabit::fromJson(minimalHabit(row.fields), DateForm::Iso8601);
    // Stops the test here on a failed read, since the lines below dereference the optional.
    ASSERT_TRUE(habit);
    std::vector<QString> got;
    for (const auto &l : habit->locations) got.push_back(l.locationName);
    EXPECT_EQ(got, row.expected);
  }
}

TEST(UserHabitJson, PlacesWriteTheListAndTheFirstAsLegacyKey) {
  auto habit = *UserHabit::fromJson(minimalHabit(), DateForm::Iso8601);
  // Without places both keys are left out, rather than written as an empty list or null.
  QJsonObject written = habit.toJson(DateForm::Iso8601);
  EXPECT_FALSE(written.contains(QLatin1String("locations")));
  EXPECT_FALSE(written.contains(QLatin1String("location")));

  habit.locations = {*HabitLocation::fromJson(obj(kPlaceA)), *HabitLocation::fromJson(obj(kPlaceB))};
  written = habit.toJson(DateForm::Iso8601);
  ASSERT_EQ(written.value(QLatin1String("locations")).toArray().size(), 2);
  // The older key carries a full copy of the first place, so the order of the list decides what a
  // reader of that key sees.
  EXPECT_EQ(written.value(QLatin1String("location")).toObject(), habit.locations[0].toJson());
}

// Conversion depends on the habit's name as well as the unit: "Read" keeps "500 ml" untouched.
// Millilitres are divided by 1000 and rounded to two decimals, so 1893 ml gives 1.89 L. 64 oz
// gives 2 L although an exact conversion is about 1.89 L, so ounces do not follow the millilitre
// path. Units such as cups pass through unchanged.
TEST(UserHabitJson, WaterGoalsAreKeptInLitres) {
  struct Row {
    const char *name;
    const char *configValue;
    const char *expected;
  };
  const std::vector<Row> rows = {
      {"Drink Water", "500 ml", "0.5 L"}, {"Drink Water", "1893 ml", "1.89 L"}, {"Hydration", "64 oz", "2 L"},
      {"Drink Water", "2 L", "2 L"},      {"Drink Water", "8 cups", "8 cups"},  {"Read", "500 ml", "500 ml"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.name) + " / " + row.configValue);
    const auto habit = UserHabit::fromJson(minimalHabit({}, row.name, row.configValue), DateForm::Iso8601);
    ASSERT_TRUE(habit);
    EXPECT_EQ(habit->configValue, QString::fromUtf8(row.expected));
    // A value set in memory is normalised on the way out without changing the field.
    UserHabit raw = *habit;
    raw.configValue = QString::fromUtf8(row.configValue);
    EXPECT_EQ(raw.toJson(DateForm::Iso8601).value(QLatin1String("configValue")).toString(),
              QString::fromUtf8(row.expected));
    EXPECT_EQ(raw.configValue, QString::fromUtf8(row.configValue));
  }
}

// The key says ounces but the number is already millilitres, so 750 must come through unscaled in
// both directions. Converting it on read would change totals that are already stored.
TEST(UserHabitJson, WaterTotalKeepsItsOlderKeyAndMillilitres) {
  const auto habit = UserHabit::fromJson(minimalHabit("\"todayWaterOunces\":750"), DateForm::Iso8601);
  ASSERT_TRUE(habit);
  EXPECT_EQ(habit->todayWaterMilliliters, 750);
  const QJsonObject written = habit->toJson(DateForm::Iso8601);
  EXPECT_EQ(written.value(QLatin1String("todayWaterOunces")).toDouble(), 750.0);
  EXPECT_FALSE(written.contains(QLatin1String("todayWaterMilliliters")));
}

TEST(UserHabitJson, MethodsAreCombinedWithThePrimaryOne) {
  auto habit = UserHabit::fromJson(minimalHabit(), DateForm::Iso8601);
  ASSERT_TRUE(habit);
  ASSERT_EQ(habit->verificationMethods.size(), 1u);
  // Equality includes the method's id, so this holds only if the primary method is copied into the
  // list and not parsed a second time.
  EXPECT_EQ(habit->verificationMethods[0], habit->verificationMethod);

  // The stored list lacks the primary method, which is put in front. "Old video" has the type text
  // "photo", which reads as video, so it duplicates the primary's type and is dropped. Manual and
  // Steps keep their order.
  habit =
      UserHabit::fromJson(minimalHabit(R"("verificationMethods":[{"name":"Manual","icon":"m","type":"manual"},
                                             {"name":"Old video","icon":"v","type":"photo"},
                                             {"name":"Steps","icon":"s","type":"stepCount"}])"),
                          DateForm::Iso8601);
  ASSERT_TRUE(habit);
  std::vector<QString> names;
  for (const auto &m : habit->verificationMethods) names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<QString>{"Video", "Manual", "Steps"}));
  EXPECT_EQ(habit->verificationMethod, habit->verificationMethods.front());
}

TEST(UserHabitJson, DefaultsForAbsentKeysAndWhatIsWrittenBack) {
  const auto habit = UserHabit::fromJson(minimalHabit(), DateForm::Iso8601);
  ASSERT_TRUE(habit);
  EXPECT_FALSE(habit->id);
  EXPECT_FALSE(habit->isCompletedToday);
  EXPECT_EQ(habit->streak, 0);
  EXPECT_TRUE(habit->supplementsTaken.empty());
  EXPECT_TRUE(habit->pendingEdits.empty());
  EXPECT_FALSE(habit->verificationAttempts);

  // Plain values such as false and 0 are written even at their defaults, while unset optionals and
  // these empty lists are omitted.
  const QJsonObject written = habit->toJson(DateForm::Iso8601);
  EXPECT_EQ(written.value(QLatin1String("isCompletedToday")), QJsonValue(false));
  EXPECT_EQ(written.value(QLatin1String("streak")).toDouble(), 0.0);
  EXPECT_TRUE(written.value(QLatin1String("verificationMethods")).isArray());
  for (const char *absent : {"id", "supplementsTaken", "pendingEdits", "verificationAttempts", "stepGoal",
                             "editDelay", "todayWaterOunces", "lastCompletedDate"})
    EXPECT_FALSE(written.contains(QLatin1String(absent))) << absent;

  // For attempts, an empty log differs from no log at all, and the difference has to survive both
  // reading and writing.
  const auto emptyLog = UserHabit::fromJson(minimalHabit("\"verificationAttempts\":[]"), DateForm::Iso8601);
  ASSERT_TRUE(emptyLog && emptyLog->verificationAttempts);
  EXPECT_TRUE(emptyLog->verificationAttempts->empty());
  EXPECT_EQ(emptyLog->toJson(DateForm::Iso8601).value(QLatin1String("verificationAttempts")), QJsonArray());
}

// One bad value is enough to lose the record, even deep inside a nested list or place. Nothing is
// skipped or replaced by a default, and the caller gets a non-empty error. Null is refused for the
// required icon, unlike for the optional keys at the end.
TEST(UserHabitJson, MalformedValuesFailTheWholeRecord) {
  struct Row {
    const char *name;
    QJsonObject json;
  };
  // The helper puts in the required keys itself, so the records lacking one are made by editing
  // its result.
  QJsonObject noName = minimalHabit();
  noName.remove(QStringLiteral("templateName"));
  QJsonObject nullIcon = minimalHabit();
  nullIcon.insert(QStringLiteral("icon"), QJsonValue::Null);
  const std::vector<Row> rows = {
      {"streak as text", minimalHabit(R"("streak":"3")")},
      {"missing name", noName},
      {"null icon", nullIcon},
      {"unknown type in methods",
       minimalHabit(R"("verificationMethods":[{"name":"X","icon":"x","type":"fax"}])")},
      {"bad legacy place", minimalHabit(R"("location":{"latitude":1})")},
      {"bad edit delay", minimalHabit(R"("editDelay":{"pendingSeconds":60})")},
      {"unknown pending field", minimalHabit(R"("pendingEdits":[{"field":"icon","fromLabel":"a","toLabel":"b",
                    "requestedAt":"2024-05-01T08:00:00Z","landsAt":"2024-05-01T09:00:00Z"}])")},
      {"fractional date in the file form", minimalHabit(R"("lastCompletedDate":"2024-05-01T08:00:00.5Z")")},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QString error;
    EXPECT_FALSE(UserHabit::fromJson(row.json, DateForm::Iso8601, &error));
    EXPECT_FALSE(error.isEmpty());
  }
  // Null optional keys read as absent.
  EXPECT_TRUE(
      UserHabit::fromJson(minimalHabit(R"("streak":null,"locations":null,"id":null)"), DateForm::Iso8601));
}

TEST(UserHabitJson, RoundTripKeepsEveryFieldButMethodIdentities) {
  auto habit = *UserHabit::fromJson(minimalHabit(), DateForm::Iso8601);
  // Give any field added to UserHabit a non-default value here, or losing it in the JSON would go
  // unnoticed.
  habit.id = QUuid::createUuid();
  habit.stepGoal = 4000;
  habit.locations = {*HabitLocation::fromJson(obj(kPlaceA))};
  habit.screenTimeConfig = ScreenTimeConfig{3600, true};
  habit.isCompletedToday = true;
  habit.streak = 12;
  // Whole seconds are needed, because the ISO form refuses fractions and the same habit goes
  // through both forms.
  habit.lastCompletedDate = platform::Date::fromReferenceSeconds(736000000);
  habit.bestStepWindowEnd = platform::Date::fromReferenceSeconds(736001800);
  habit.todayWaterMilliliters = 900;
  habit.supplementsTaken = {QStringLiteral("Zinc")};
  // Set but empty, so the trip also shows that it does not come back as nullopt.
  habit.verificationAttempts = std::vector<VerificationAttempt>{};
  habit.meditationTimeOfDay = QStringLiteral("07:00");
  habit.syncedWithServer = false;
  habit.editDelay = EditDelay{3600, 600, platform::Date::fromReferenceSeconds(736003600)};
  HabitPendingEdit edit;
  edit.field = HabitPendingEdit::Field::verificationMethods;
  edit.fromLabel = QStringLiteral("Video");
  edit.toLabel = QStringLiteral("Manual");
  edit.requestedAt = platform::Date::fromReferenceSeconds(736000000);
  edit.landsAt = platform::Date::fromReferenceSeconds(736003600);
  edit.methods = std::vector<VerificationMethod>{habit.verificationMethod};
  habit.pendingEdits = {edit};

  for (DateForm form : {DateForm::Iso8601, DateForm::ReferenceSeconds}) {
    SCOPED_TRACE(int(form));
    auto back = UserHabit::fromJson(habit.toJson(form), form);
    ASSERT_TRUE(back);
    // Methods are re-identified on every read, so the copies differ only there.
    EXPECT_NE(*back, habit);
    // A method's identity occurs in three places: the primary method, the list and the pending
    // edit. All three must be aligned before the full comparison can hold, and a new field holding
    // methods would need the same step.
    back->verificationMethod.id = habit.verificationMethod.id;
    back->verificationMethods[0].id = habit.verificationMethods[0].id;
    back->pendingEdits[0].methods->at(0).id = habit.pendingEdits[0].methods->at(0).id;
    EXPECT_EQ(*back, habit);
    EXPECT_EQ(qHash(*back), qHash(habit));
  }
}

// The older field text "goalMinutes" is mapped to goal, with the number kept in minutes and the
// goal itself left unset. Writing the edit again uses the current text.
TEST(HabitPendingEdit, OlderMinutesEditsStillRead) {
  const auto edit = HabitPendingEdit::fromJson(
      obj(R"({"field":"goalMinutes","fromLabel":"10 min","toLabel":"30 min","requestedAt":1000,"landsAt":2000,"minutes":30})"),
      DateForm::ReferenceSeconds);
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->field, HabitPendingEdit::Field::goal);
  EXPECT_EQ(edit->minutes, 30);
  EXPECT_FALSE(edit->goal);
  EXPECT_EQ(edit->toJson(DateForm::ReferenceSeconds).value(QLatin1String("field")).toString(),
            QStringLiteral("goal"));
  // The older text is accepted only when a whole edit is read, not by the plain text lookup.
  EXPECT_FALSE(HabitPendingEdit::fieldFromText(QStringLiteral("goalMinutes")));
  // This edit has no landsAt, which is required.
  EXPECT_FALSE(
      HabitPendingEdit::fromJson(obj(R"({"field":"goal","fromLabel":"a","toLabel":"b","requestedAt":1000})"),
                                 DateForm::ReferenceSeconds));
}

}  // namespace vantry::user_habit_json_test
