// The repairs of habits stored by older versions, as a table of lists before
// and after, and what the controller saves and uploads while running them.
#include "HabitControllerTestSupport.h"

#include "Habits/BuiltInHabitTemplates.h"
#include "Habits/HabitTemplateRepairs.h"

#include <ostream>

namespace vantry::testing {
namespace {

// A habit as a template would have made it (its icon and colour), so only the
// repair under test changes it.
UserHabit fromTemplate(const char *name, const QString &goal, VerificationType type = VerificationType::video) {
  UserHabit h = makeHabit(QString::fromLatin1(name), type, goal);
  if (const HabitTemplate *t = builtInTemplateNamed(h.templateName)) {
    h.icon = t->icon;
    h.color = t->color;
  }
  return h;
}
UserHabit with(UserHabit h, const std::function<void(UserHabit &)> &change) {
  change(h);
  return h;
}
VerificationAttempt attemptAt(platform::Date d) {
  VerificationAttempt a;
  a.date = d;
  a.success = true;
  return a;
}

// What the table compares of each habit.
struct Summary {
  QString name, goal, icon;
  std::optional<qint64> minutes;
  qint64 streak = 0;
  std::vector<VerificationType> methods;
  bool operator==(const Summary &) const = default;
};
void PrintTo(const Summary &s, std::ostream *os) {
  *os << s.name.toStdString() << " / " << s.goal.toStdString() << " / " << s.icon.toStdString() << " / minutes "
      << (s.minutes ? std::to_string(*s.minutes) : "none") << " / streak " << s.streak << " / " << s.methods.size()
      << " methods";
}
Summary summary(const UserHabit &h) {
  Summary s{h.templateName, h.configValue, h.icon, h.meditationMinutes, h.streak, {}};
  for (const VerificationMethod &m : h.verificationMethods) s.methods.push_back(m.type);
  return s;
}
Summary expect(const char *name, const char *goal, const char *icon, std::optional<qint64> minutes, qint64 streak,
               std::vector<VerificationType> methods) {
  return Summary{QString::fromLatin1(name), QString::fromUtf8(goal), QString::fromLatin1(icon), minutes, streak,
                 std::move(methods)};
}

using VT = VerificationType;

TEST(TemplateRepairs, OlderFormsBecomeTodaysTemplates) {
  platform::Clock::setFixed(testNow());
  const platform::Date t1 = testNow().addingTimeInterval(-7200), t2 = testNow().addingTimeInterval(-3600);
  struct Row {
    const char *name;
    std::vector<UserHabit> before;
    std::vector<Summary> after;
  };
  const std::vector<Row> rows{
      {"legacy sleep habits merge into one",
       {with(fromTemplate("Sleep Early", "22:15"), [&](UserHabit &h) { h.streak = 2; h.verificationAttempts = {{attemptAt(t2)}}; }),
        fromTemplate("Reading", "10 min"),
        with(fromTemplate("Wake Up Early", "06:30"), [&](UserHabit &h) { h.streak = 5; h.verificationAttempts = {{attemptAt(t1)}}; })},
       {expect("Sleep", "22:15-06:30", "moon.zzz.fill", std::nullopt, 5, {VT::activity}),
        expect("Reading", "10 min", "book.fill", std::nullopt, 0, {VT::video})}},
      {"an unreadable bed time falls back to 22:30",
       {fromTemplate("Sleep Early", "whenever")},
       {expect("Sleep", "22:30-07:00", "moon.zzz.fill", std::nullopt, 0, {VT::activity})}},
      {"a legacy habit beside Sleep keeps Sleep's goal and the best streak",
       {with(fromTemplate("Sleep", "23:00-07:00", VT::activity), [](UserHabit &h) { h.streak = 1; }),
        with(fromTemplate("Sleep Early", "22:00"), [](UserHabit &h) { h.streak = 3; })},
       {expect("Sleep", "23:00-07:00", "moon.zzz.fill", std::nullopt, 3, {VT::activity})}},
      {"the longer streak of two Writing habits stays",
       {with(fromTemplate("Writing", "10 min"), [](UserHabit &h) { h.streak = 3; h.meditationMinutes = 10; }),
        with(fromTemplate("Writing", "15 min"), [](UserHabit &h) { h.streak = 5; h.meditationMinutes = 15; })},
       {expect("Writing", "15 min", "pencil.line", 15, 5, {VT::video})}},
      {"equal streaks: more attempts stay",
       {with(fromTemplate("Writing", "10 min"), [&](UserHabit &h) { h.meditationMinutes = 10; h.verificationAttempts = {{attemptAt(t1), attemptAt(t2)}}; }),
        with(fromTemplate("Writing", "20 min"), [&](UserHabit &h) { h.meditationMinutes = 20; h.verificationAttempts = {std::vector<VerificationAttempt>(7, attemptAt(t1))}; })},
       {expect("Writing", "20 min", "pencil.line", 20, 0, {VT::video})}},
      {"everything equal: the earlier stays",
       {with(fromTemplate("Writing", "10 min"), [](UserHabit &h) { h.meditationMinutes = 10; }),
        with(fromTemplate("Writing", "20 min"), [](UserHabit &h) { h.meditationMinutes = 20; })},
       {expect("Writing", "10 min", "pencil.line", 10, 0, {VT::video})}},
      {"gratitude with a legacy goal becomes ten minutes of writing",
       {fromTemplate("Gratitude", "Write five words of gratitude", VT::journal)},
       {expect("Writing", "10 min", "pencil.line", 10, 0, {VT::video})}},
      {"gratitude with minutes keeps them",
       {fromTemplate("Gratitude", "25 minutes")},
       {expect("Writing", "25 minutes", "pencil.line", 25, 0, {VT::video})}},
      {"a used walk by video stays", {with(fromTemplate("Walk Outside", "30 min"), [](UserHabit &h) { h.streak = 1; })},
       {expect("Walk Outside", "30 min", "figure.walk", std::nullopt, 1, {VT::video})}},
      {"an unused walk by video counts steps", {fromTemplate("Walk Outside", "30 min")},
       {expect("Walk Outside", "3000 steps in 30 min", "figure.walk", std::nullopt, 0, {VT::stepCount})}},
      {"a walk by place counts steps", {fromTemplate("Walk Outside", "30 min", VT::location)},
       {expect("Walk Outside", "3000 steps in 30 min", "figure.walk", std::nullopt, 0, {VT::stepCount})}},
      {"a distraction habit becomes the tech-use habit",
       {with(fromTemplate("Reduce Distraction", "Social media"), [](UserHabit &h) { h.icon = QStringLiteral("hourglass"); })},
       {expect("Vadezav Urer Ide", "Keep the filter on", "iphone", std::nullopt, 0, {VT::video})}},
      {"a bare step goal gains its window",
       {with(fromTemplate("Evening Steps", "5000 steps", VT::stepCount), [](UserHabit &h) { h.stepGoal = 5000; })},
       {expect("Evening Steps", "5000 steps in 30 min", "star", std::nullopt, 0, {VT::stepCount})}},
      {"old icons", {with(fromTemplate("Brush Teeth", "2 min"), [](UserHabit &h) { h.icon = QStringLiteral("mouth.fill"); h.meditationMinutes = 2; }),
                     with(fromTemplate("Exercise", "20 min"), [](UserHabit &h) { h.icon = QStringLiteral("figure.run"); h.verificationMethods = {method(VT::video), method(VT::location)}; })},
       {expect("Brush Teeth", "2 min", "toothbrush", 2, 0, {VT::video}),
        expect("Exercise", "20 min", "dumbbell.fill", std::nullopt, 0, {VT::video, VT::location})}},
      {"meditation becomes mindfulness with the leaf",
       {with(fromTemplate("Meditation", "10 min"), [](UserHabit &h) { h.icon = QStringLiteral("brain.head.profile"); })},
       {expect("Mindfulness", "10 min", "leaf.fill", std::nullopt, 0, {VT::video})}},
      {"a diet proven by video is meal prep, and meal prep is one day a week",
       {fromTemplate("Diet", "3 days/week"), fromTemplate("Meal Prep", "3 days/week")},
       {expect("Meal Prep", "1 day/week", "fork.knife.circle.fill", std::nullopt, 0, {VT::video})}},
      {"protein becomes the diet log", {fromTemplate("Protein", "150 g", VT::protein)},
       {expect("Diet", "Log every meal", "fork.knife.circle.fill", std::nullopt, 0, {VT::manual})}},
      {"the old supplement text becomes the default list",
       {with(fromTemplate("Supplements", " take my Supplements\n"), [](UserHabit &h) { h.verificationMethods = {method(VT::video), method(VT::manual)}; })},
       {expect("Supplements", "Creatine, Whey Protein, Magnesium, Omega-3, Vitamin D", "pills.fill", std::nullopt, 0,
               {VT::video, VT::manual})}},
      {"a workout by video gains the place proof", {fromTemplate("Gym Workout", "45 min")},
       {expect("Gym Workout", "45 min", "star", std::nullopt, 0, {VT::video, VT::location})}},
      {"the sleep icon", {with(fromTemplate("Sleep", "22:30-07:00", VT::activity), [](UserHabit &h) { h.icon = QStringLiteral("bed.double.fill"); })},
       {expect("Sleep", "22:30-07:00", "moon.zzz.fill", std::nullopt, 0, {VT::activity})}},
      {"brush teeth is always two minutes", {fromTemplate("Brush Teeth", "3 min")},
       {expect("Brush Teeth", "2 min", "toothbrush", 2, 0, {VT::video})}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<UserHabit> after = HabitRepairs::applyAll(row.before);
    std::vector<Summary> got;
    for (const UserHabit &h : after) got.push_back(summary(h));
    EXPECT_EQ(got, row.after);
    // A repaired list needs no further repair.
    std::vector<Summary> again;
    for (const UserHabit &h : HabitRepairs::applyAll(after)) again.push_back(summary(h));
    EXPECT_EQ(again, got);
  }
}

TEST(TemplateRepairs, MergedSleepHabitCarriesEveryAttemptInDateOrder) {
  platform::Clock::setFixed(testNow());
  const platform::Date t1 = testNow().addingTimeInterval(-7200), t2 = testNow().addingTimeInterval(-3600);
  const UserHabit early = with(fromTemplate("Sleep Early", "22:15"), [&](UserHabit &h) {
    h.verificationAttempts = {{attemptAt(t2)}};
    h.lastCompletedDate = t2;
  });
  const UserHabit wake = with(fromTemplate("Wake Up Early", "06:30"), [&](UserHabit &h) {
    h.verificationAttempts = {{attemptAt(t1)}};
    h.lastCompletedDate = t1;
  });
  const auto after = HabitRepairs::applyAll({fromTemplate("Reading", "10 min"), early, wake});
  ASSERT_EQ(after.size(), 2u);
  const UserHabit &sleep = after[1];
  EXPECT_EQ(sleep.id, early.id);
  ASSERT_EQ(sleep.verificationAttempts->size(), 2u);
  EXPECT_EQ((*sleep.verificationAttempts)[0].date, t1);
  EXPECT_EQ((*sleep.verificationAttempts)[1].date, t2);
  EXPECT_EQ(sleep.lastCompletedDate, t2);
  EXPECT_FALSE(sleep.syncedWithServer);
}

class TemplateRepairsControllerTest : public ControllerTest {};

TEST_F(TemplateRepairsControllerTest, RepairsSaveAndUploadOnceAndNotAgain) {
  const fake::FakeUser &user = server.addUser(QStringLiteral("me@vantry.test"), QStringLiteral("secret-1"));
  LocalHabitStore::shared().save({fromTemplate("Meal Prep", "3 days/week"), fromTemplate("Brush Teeth", "3 min")},
                                 user.id);
  signInAndSync();
  const auto habits = LocalHabitStore::shared().load(user.id);
  ASSERT_EQ(habits.size(), 2u);
  EXPECT_EQ(habits[0].configValue, QStringLiteral("2 min"));
  EXPECT_EQ(habits[1].configValue, QStringLiteral("1 day/week"));
  // The backend got the repaired habits.
  std::set<QString> goals;
  for (const QJsonObject &row : habitRows()) goals.insert(row.value(QStringLiteral("config_value")).toString());
  EXPECT_EQ(goals, (std::set<QString>{QStringLiteral("2 min"), QStringLiteral("1 day/week")}));

  // A second run finds nothing to repair and uploads nothing.
  server.clearLog();
  controller().applyTemplateRepairs();
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(patches(), 0);
}

TEST_F(TemplateRepairsControllerTest, AnExerciseHabitProvedByStepsIsRewrittenOnEveryRun) {
  signInAndSync();
  setHabits({fromTemplate("Exercise", "20 min", VT::stepCount)});
  server.clearLog();
  controller().applyTemplateRepairs();
  EXPECT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), 1));
  std::vector<VerificationType> types;
  for (const VerificationMethod &m : controller().habits.get()[0].verificationMethods) types.push_back(m.type);
  EXPECT_EQ(types, (std::vector<VerificationType>{VT::stepCount, VT::video, VT::location}));
  controller().applyTemplateRepairs();
  EXPECT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), 2));
}

}  // namespace
}  // namespace vantry::testing
