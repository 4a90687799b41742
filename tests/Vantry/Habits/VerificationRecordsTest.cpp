/*
 * Checks the smaller records that habits are built from: verification types and methods, places,
 * attempts, records, video sessions and habit templates. The JSON cases parse a literal or a
 * freshly written object and then check the fields, the rewritten keys or the refusal. The others
 * call the logic directly, such as merging method lists or choosing a template's default goal and
 * method. Two rules recur: the older type text "photo" is read as video and written back as
 * "video", and methods and templates get a new id on each read. Equality of those two types
 * includes the id, so some checks compare names or ids rather than whole values.
 */
#include "Habits/HabitTemplate.h"
#include "Habits/HabitLocation.h"
#include "Habits/VerificationAttempt.h"
#include "Habits/VerificationMethod.h"
#include "Habits/VerificationRecord.h"
#include "Habits/VideoVerificationSession.h"

#include "platform/core/Json.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace vantry::verification_records_test {
using platform::json::DateForm;

namespace {
QJsonObject obj(const char *json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// The name serves as a label that the list tests compare, while the type is what the merging rules
// look at. The icon plays no part in the results.
VerificationMethod method(VerificationType type, const char *name) {
  VerificationMethod m;
  m.type = type;
  m.name = QString::fromLatin1(name);
  m.icon = QStringLiteral("circle");
  return m;
}

// Reduces a list to its names in order, so a check covers both which methods survived and where
// they ended up, without involving their ids.
std::vector<QString> names(const std::vector<VerificationMethod> &methods) {
  std::vector<QString> out;
  for (const auto &m : methods) out.push_back(m.name);
  return out;
}
}  // namespace

// Matching is exact and case-sensitive: "photo" is accepted as an alias of video, but "Photo",
// "VIDEO" and the empty text are refused. The alias exists only for reading, so a value read from
// it is written as "video".
TEST(VerificationType, ReadsExactTextsAndTheOlderPhoto) {
  struct Row {
    const char *text;
    std::optional<VerificationType> expected;
  };
  const std::vector<Row> rows = {
      {"stepCount", VerificationType::stepCount},
      {"screenTime", VerificationType::screenTime},
      {"video", VerificationType::video},
      {"photo", VerificationType::video},
      {"journal", VerificationType::journal},
      {"Photo", std::nullopt},
      {"VIDEO", std::nullopt},
      {"screentime", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    QString error;
    const auto type = verificationTypeFromJson(QString::fromLatin1(row.text), &error);
    EXPECT_EQ(type, row.expected);
    // The message quotes the refused text unchanged, so changing its wording breaks this check and
    // the one for methods below.
    if (!row.expected) {
      EXPECT_EQ(error,
                QStringLiteral("Unknown verification type \"%1\".").arg(QString::fromLatin1(row.text)));
    }
  }
  EXPECT_EQ(toJson(*verificationTypeFromText(QStringLiteral("photo"))).toString(), QStringLiteral("video"));
}

// The stored id is ignored, so two reads of the same object are unequal although their name, icon
// and type agree. Code that has to recognise a method after a reload cannot rely on its id.
TEST(VerificationMethod, EveryReadMakesAFreshIdentity) {
  const QJsonObject stored =
      obj(R"({"id":"8D1F0C56-0000-4000-8000-000000000001","name":"Video","icon":"video","type":"photo"})");
  const auto a = VerificationMethod::fromJson(stored);
  const auto b = VerificationMethod::fromJson(stored);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->type, VerificationType::video);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(*a, *b);
  // QUuid gives lower-case text, so it is raised to upper case before the comparison. Otherwise
  // the difference in case alone would satisfy this check.
  EXPECT_NE(a->id.toString(QUuid::WithoutBraces).toUpper(),
            QStringLiteral("8D1F0C56-0000-4000-8000-000000000001"));
  // Written back with the current type text and an upper-case id.
  const QJsonObject written = a->toJson();
  EXPECT_EQ(written.value(QLatin1String("type")).toString(), QStringLiteral("video"));
  EXPECT_EQ(written.value(QLatin1String("id")).toString(),
            written.value(QLatin1String("id")).toString().toUpper());

  QString error;
  EXPECT_FALSE(VerificationMethod::fromJson(obj(R"({"name":"X","icon":"x","type":"VIDEO"})"), &error));
  // Checks for containment and not equality, so the method reader may put its own context around
  // the type's message.
  EXPECT_TRUE(error.contains(QStringLiteral("Unknown verification type \"VIDEO\".")));
  // The icon is missing, and it is required like the name and type.
  EXPECT_FALSE(VerificationMethod::fromJson(obj(R"({"name":"X","type":"manual"})")));
}

TEST(VerificationMethodLists, KeepOneMethodPerTypeWithTheChosenOneFirst) {
  const auto A = method(VerificationType::video, "A"), B = method(VerificationType::manual, "B"),
             C = method(VerificationType::video, "C"), D = method(VerificationType::stepCount, "D");
  // The first method of each type wins: C is dropped because A already covers video, and the
  // others keep their order.
  EXPECT_EQ(names(uniqueVerificationMethodsByType({A, B, C, D})), (std::vector<QString>{"A", "B", "D"}));
  EXPECT_TRUE(uniqueVerificationMethodsByType({}).empty());

  const auto X = method(VerificationType::video, "X");
  const auto L = method(VerificationType::location, "L");
  // The chosen method X is a video, so the later video C goes, although it comes from the list. B
  // and L have other types and follow in their order.
  EXPECT_EQ(names(placingVerificationMethodFirst(X, std::vector{B, C, L})),
            (std::vector<QString>{"X", "B", "L"}));
  // A missing list and an empty one both give just the chosen method, so the result has at least
  // one entry here.
  EXPECT_EQ(names(placingVerificationMethodFirst(X, std::nullopt)), (std::vector<QString>{"X"}));
  EXPECT_EQ(names(placingVerificationMethodFirst(X, std::vector<VerificationMethod>{})),
            (std::vector<QString>{"X"}));
  const auto manualX = method(VerificationType::manual, "X");
  // Now the chosen method is manual, so a video may stay. A and C share that type and only the
  // first is kept, which shows that the list is also reduced within itself.
  EXPECT_EQ(names(placingVerificationMethodFirst(manualX, std::vector{A, C})),
            (std::vector<QString>{"X", "A"}));
}

// Only the coordinates are required, and they must be numbers: the text "13.4" is not converted. A
// missing id is generated, a missing name becomes empty and a missing radius becomes 100.
TEST(HabitLocation, FillsOptionalFieldsAndRequiresCoordinates) {
  const auto place = HabitLocation::fromJson(obj(R"({"latitude":52.5,"longitude":13.4})"));
  ASSERT_TRUE(place);
  EXPECT_FALSE(place->id.isNull());
  EXPECT_EQ(place->locationName, QString());
  EXPECT_EQ(place->radius, 100.0);
  EXPECT_FALSE(HabitLocation::fromJson(obj(R"({"latitude":52.5})")));
  EXPECT_FALSE(HabitLocation::fromJson(obj(R"({"latitude":52.5,"longitude":"13.4"})")));
  const auto again = HabitLocation::fromJson(place->toJson());
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *place);
}

// An absent id stays absent instead of being generated, which differs from places and methods. The
// keys for unset optionals are left out on writing, not set to null.
TEST(VerificationRecord, OptionalKeysAreWrittenOnlyWhenPresent) {
  const auto record = VerificationRecord::fromJson(
      obj(R"({"timestamp":"2024-05-01T08:30:00Z","taskDescription":"Read","isVerified":true,"aiResponse":"yes"})"),
      DateForm::Iso8601);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->id);
  const QJsonObject written = record->toJson(DateForm::Iso8601);
  EXPECT_FALSE(written.contains(QLatin1String("id")));
  EXPECT_FALSE(written.contains(QLatin1String("imageFileName")));
  EXPECT_EQ(written.value(QLatin1String("timestamp")).toString(), QStringLiteral("2024-05-01T08:30:00Z"));

  // The stores read whole-second dates only.
  EXPECT_FALSE(VerificationRecord::fromJson(
      obj(R"({"timestamp":"2024-05-01T08:30:00.5Z","taskDescription":"Read","isVerified":true,"aiResponse":""})"),
      DateForm::Iso8601));
  // The task description is missing here, and no default stands in for it.
  EXPECT_FALSE(VerificationRecord::fromJson(
      obj(R"({"timestamp":"2024-05-01T08:30:00Z","isVerified":true,"aiResponse":""})"), DateForm::Iso8601));
}

TEST(VerificationAttempt, RoundTripsInBothDateForms) {
  VerificationAttempt attempt;
  // A whole number of seconds, so that the ISO form can carry it without loss.
  attempt.date = platform::Date::fromReferenceSeconds(736000000);
  attempt.methodType = VerificationType::video;
  attempt.source = VerificationAttemptSource::videoAI;
  attempt.success = true;
  attempt.reason = QStringLiteral("seen");
  attempt.metadata = {{QStringLiteral("frames"), QStringLiteral("24")}};
  for (DateForm form : {DateForm::Iso8601, DateForm::ReferenceSeconds}) {
    const auto back = VerificationAttempt::fromJson(attempt.toJson(form), form);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, attempt);
    // Equal values must hash equally, or lookups in hashed containers would miss a reloaded
    // attempt.
    EXPECT_EQ(qHash(*back), qHash(attempt));
  }
  // Both variants start from a valid written attempt and change one key, so the outcome can be
  // traced to that key. An unknown source rejects the attempt, while the older "photo" is still
  // accepted as a method type.
  QJsonObject unknownSource = attempt.toJson(DateForm::Iso8601);
  unknownSource.insert(QStringLiteral("source"), QStringLiteral("fax"));
  EXPECT_FALSE(VerificationAttempt::fromJson(unknownSource, DateForm::Iso8601));
  QJsonObject photo = attempt.toJson(DateForm::Iso8601);
  photo.insert(QStringLiteral("methodType"), QStringLiteral("photo"));
  EXPECT_EQ(VerificationAttempt::fromJson(photo, DateForm::Iso8601)->methodType, VerificationType::video);
}

TEST(VideoVerificationSession, SummaryIsOptionalAndReadingsRequired) {
  const auto session = VideoVerificationSession::fromJson(
      obj(R"({"id":"0A000000-0000-4000-8000-000000000001","startedAt":"2024-05-01T08:00:00Z",
              "endedAt":"2024-05-01T08:10:00Z","readings":[{"id":"0A000000-0000-4000-8000-000000000002",
              "at":"2024-05-01T08:05:00Z","text":"sitting"}]})"),
      DateForm::Iso8601);
  ASSERT_TRUE(session);
  EXPECT_FALSE(session->summary);
  ASSERT_EQ(session->readings.size(), 1u);
  EXPECT_EQ(session->readings[0].text, QStringLiteral("sitting"));
  EXPECT_FALSE(session->toJson(DateForm::Iso8601).contains(QLatin1String("summary")));
  // The left side is an optional, so a failed second read would be unequal to the session and is
  // caught here too.
  EXPECT_EQ(VideoVerificationSession::fromJson(session->toJson(DateForm::Iso8601), DateForm::Iso8601),
            session);
  // The same session without its readings key is refused, so a missing list is not taken as an
  // empty one.
  EXPECT_FALSE(VideoVerificationSession::fromJson(
      obj(R"({"id":"0A000000-0000-4000-8000-000000000001","startedAt":"2024-05-01T08:00:00Z",
              "endedAt":"2024-05-01T08:10:00Z"})"),
      DateForm::Iso8601));
}

TEST(HabitTemplate, DefaultGoalTextPerConfigType) {
  struct Row {
    const char *name;
    ConfigType type;
    std::optional<QString> startingValue;
    std::optional<qint64> steps, water, protein;
    QString expected;
  };
  // The starting value is returned as it is when set, even if empty: the first row has a step goal
  // of 5000 and still gives an empty text. Otherwise the config type picks the text, using the
  // matching number if there is one and a built-in default if not. Water is shown in litres with
  // at most two decimals and no trailing zeros, so 2000 gives "2 L", 1500 gives "1.5 L" and 1234
  // gives "1.23 L".
  const std::vector<Row> rows = {
      {"starting value wins, even empty", ConfigType::stepGoal, QString(), 5000, {}, {}, QString()},
      {"time picker", ConfigType::timePicker, {}, {}, {}, {}, "6:00 AM"},
      {"number entry", ConfigType::numberEntry, {}, {}, {}, {}, "1 day/week"},
      {"text entry", ConfigType::textEntry, {}, {}, {}, {}, "Social media"},
      {"daily duration", ConfigType::dailyDuration, {}, {}, {}, {}, "10 min"},
      {"steps default", ConfigType::stepGoal, {}, {}, {}, {}, "3000 steps in 30 min"},
      {"steps given", ConfigType::stepGoal, {}, 5000, {}, {}, "5000 steps in 30 min"},
      {"water 2000", ConfigType::waterGoal, {}, {}, 2000, {}, "2 L"},
      {"water 1500", ConfigType::waterGoal, {}, {}, 1500, {}, "1.5 L"},
      {"water 1234", ConfigType::waterGoal, {}, {}, 1234, {}, "1.23 L"},
      {"water 1893", ConfigType::waterGoal, {}, {}, 1893, {}, "1.89 L"},
      {"water default", ConfigType::waterGoal, {}, {}, {}, {}, "2 L"},
      {"protein default", ConfigType::proteinGoal, {}, {}, {}, {}, "150 g"},
      {"protein given", ConfigType::proteinGoal, {}, {}, {}, 120, "120 g"},
      {"sleep", ConfigType::sleepSchedule, {}, {}, {}, {}, "22:30-07:00"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // A new template for each row keeps one row's numbers from leaking into the next.
    HabitTemplate t;
    t.configType = row.type;
    t.startingValue = row.startingValue;
    t.startingStepGoal = row.steps;
    t.startingWaterMilliliters = row.water;
    t.startingProteinGrams = row.protein;
    EXPECT_EQ(t.defaultConfigValue(), row.expected);
  }
}

TEST(HabitTemplate, DefaultMethodSkipsOptionsThatCannotWorkYet) {
  HabitTemplate t;
  const auto L = method(VerificationType::location, "L"), S = method(VerificationType::stepCount, "S"),
             V = method(VerificationType::video, "V");
  t.verificationOptions = {L, S, V};
  // Location is passed over, and step count too while the template has no step goal, which leaves
  // video although it is last.
  EXPECT_EQ(t.defaultVerificationMethod(), V);
  t.startingStepGoal = 3000;
  // With a step goal set, step count becomes usable and wins over video by its position. Location
  // is still passed over.
  EXPECT_EQ(t.defaultVerificationMethod(), S);
  t.verificationOptions = {L};
  // When no option passes the test, one that was skipped is used after all, so the template's own
  // options come before the built-in method.
  EXPECT_EQ(t.defaultVerificationMethod(), L);
  t.verificationOptions.clear();
  // Only an empty option list leads to the built-in manual method, so callers get a usable method
  // in this case too.
  const auto manual = t.defaultVerificationMethod();
  EXPECT_EQ(manual.name, QStringLiteral("Manual"));
  EXPECT_EQ(manual.icon, QStringLiteral("checkmark.circle"));
  EXPECT_EQ(manual.type, VerificationType::manual);
}

// As with methods, two reads of one object differ in id and are therefore unequal, while the name
// and the starting step goal are carried over.
TEST(HabitTemplate, JsonReadsGiveFreshIdentities) {
  HabitTemplate t;
  t.name = QStringLiteral("Sleep");
  t.icon = QStringLiteral("moon.zzz.fill");
  t.color = QStringLiteral("#BE8B5D");
  t.configPrompt = QStringLiteral("When do you want to sleep and wake up?");
  t.configType = ConfigType::sleepSchedule;
  t.verificationOptions = {method(VerificationType::activity, "Activity")};
  t.startingStepGoal = 4000;
  const QJsonObject json = t.toJson();
  // The starting value was not set, so its key is left out.
  EXPECT_FALSE(json.contains(QLatin1String("startingValue")));
  EXPECT_EQ(json.value(QLatin1String("configType")).toString(), QStringLiteral("sleepSchedule"));
  const auto a = HabitTemplate::fromJson(json), b = HabitTemplate::fromJson(json);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->startingStepGoal, 4000);
  EXPECT_EQ(a->name, t.name);
  QJsonObject broken = json;
  // This flag is written even though the test did not set it, and it has no default on reading, so
  // removing it makes the whole template fail.
  broken.remove(QStringLiteral("isCustom"));
  EXPECT_FALSE(HabitTemplate::fromJson(broken));
}

}  // namespace vantry::verification_records_test
