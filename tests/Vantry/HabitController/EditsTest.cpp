// Editing and deleting one habit at a time while signed in: a template's
// fixed minutes win over an edited goal and the backend gets the corrected
// copy, an edit of a habit that is not stored changes nothing at all, and a
// delete of a habit without an id takes every stored habit without one.
#include "HabitControllerTestSupport.h"

#include "support/ScriptedPedometer.h"

namespace vantry::testing {
namespace {

class EditsTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    pedometer = std::make_shared<ScriptedPedometer>();
    platform::Pedometer::setSourceForTesting(pedometer);
    userId = signInAndSync().id;
  }
  std::vector<UserHabit> saved() const { return LocalHabitStore::shared().load(userId); }
  std::optional<QJsonObject> row(const UserHabit &h) {
    for (const QJsonObject &r : habitRows())
      if (r.value(QStringLiteral("id")).toString().toLower() == lowerId(h)) return r;
    return std::nullopt;
  }
  static UserHabit walk() {
    UserHabit h = makeHabit(QStringLiteral("Walk Outside"), VerificationType::stepCount, QStringLiteral("3000 steps in 30 min"));
    h.stepGoal = 3000;
    return h;
  }
  std::shared_ptr<ScriptedPedometer> pedometer;
  QString userId;
};

TEST_F(EditsTest, AFixedMinutesTemplateWinsOverTheEditAndTheCorrectedCopyIsPushed) {
  const UserHabit brush = makeHabit(QStringLiteral("Brush Teeth"), VerificationType::video, QStringLiteral("2 min"));
  const UserHabit reading = makeHabit(QStringLiteral("Reading"));
  controller().addHabit(brush);
  controller().addHabit(reading);
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/habits"), 2));
  ASSERT_TRUE(waitForBackgroundWork());

  struct Row {
    const char *name;
    UserHabit habit;
    const char *typed;
    const char *kept;
    std::optional<qint64> minutes;
  };
  const std::vector<Row> rows{{"fixed minutes", brush, "5 min", "2 min", 2},
                              {"no fixed minutes", reading, "25 min", "25 min", std::nullopt}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const int before = patches();
    UserHabit edited = stored(r.habit);
    edited.configValue = QString::fromUtf8(r.typed);
    controller().updateHabit(edited);
    EXPECT_EQ(stored(r.habit).configValue, QString::fromUtf8(r.kept));
    EXPECT_EQ(stored(r.habit).meditationMinutes, r.minutes);
    const std::vector<UserHabit> file = saved();
    const auto onDisk = std::find_if(file.begin(), file.end(), [&](const UserHabit &h) { return h.id == r.habit.id; });
    ASSERT_NE(onDisk, file.end());
    EXPECT_EQ(onDisk->configValue, QString::fromUtf8(r.kept));
    ASSERT_TRUE(server.waitForRequests("PATCH", QStringLiteral("/rest/v1/habits"), before + 1));
    ASSERT_TRUE(waitForBackgroundWork());
    const std::optional<QJsonObject> pushed = row(r.habit);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->value(QStringLiteral("config_value")).toString(), QString::fromUtf8(r.kept));
  }
  // An update keeps the list's order.
  EXPECT_EQ(namesOf(controller().habits.get()), namesOf(saved()));
}

TEST_F(EditsTest, AnEditOfAHabitThatIsNotStoredChangesNothing) {
  const UserHabit stepHabit = walk();
  controller().addHabit(stepHabit);
  ASSERT_TRUE(server.waitForRequests("POST", QStringLiteral("/rest/v1/habits"), 1));
  ASSERT_TRUE(waitForBackgroundWork());
  // The list in memory now differs from the file: a save would show.
  controller().habits.modify([](std::vector<UserHabit> &list) { list.push_back(makeHabit(QStringLiteral("Unsaved"))); });
  const size_t queries = pedometer->count();
  const std::optional<platform::Date> anchor = controller().stepListeningAnchor.get();

  UserHabit stranger = walk();  // a fresh id
  stranger.configValue = QStringLiteral("9000 steps in 30 min");
  controller().updateHabit(stranger);
  ASSERT_TRUE(waitForBackgroundWork());

  EXPECT_EQ(namesOf(saved()), std::vector<QString>{"Walk Outside"});
  EXPECT_EQ(stored(stepHabit).configValue, QStringLiteral("3000 steps in 30 min"));
  EXPECT_EQ(controller().currentHabit(stranger).configValue, stranger.configValue) << "an unknown id is its own answer";
  EXPECT_EQ(patches(), 0);
  EXPECT_EQ(pedometer->count(), queries) << "no step query for a habit that is not stored";
  EXPECT_EQ(controller().stepListeningAnchor.get(), anchor);

  // The stored one's edit does restart its step watch.
  UserHabit edited = stored(stepHabit);
  edited.configValue = QStringLiteral("4000 steps in 30 min");
  controller().updateHabit(edited);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_GT(pedometer->count(), queries);
  EXPECT_EQ(patches(), 1);
}

TEST_F(EditsTest, DeletingAHabitWithoutAnIdTakesEveryHabitWithoutOne) {
  UserHabit first = makeHabit(QStringLiteral("Journal"));
  UserHabit second = makeHabit(QStringLiteral("Stretch"));
  first.id.reset();
  second.id.reset();
  const UserHabit kept = makeHabit(QStringLiteral("Reading"));
  setHabits({first, kept, second});

  UserHabit loose = makeHabit(QStringLiteral("Anything"));
  loose.id.reset();
  controller().deleteHabit(loose);
  EXPECT_EQ(namesOf(controller().habits.get()), std::vector<QString>{"Reading"});
  EXPECT_EQ(namesOf(saved()), std::vector<QString>{"Reading"});
  // No row has an empty id, so the backend is not asked.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("DELETE", QStringLiteral("/rest/v1/habits")), 0);

  // A habit that is not stored: nothing goes from the list, the file is still
  // written and the backend's row is still deleted.
  controller().habits.modify([](std::vector<UserHabit> &list) { list.push_back(makeHabit(QStringLiteral("Unsaved"))); });
  controller().deleteHabit(makeHabit(QStringLiteral("Gone")));
  EXPECT_EQ(namesOf(saved()), (std::vector<QString>{"Reading", "Unsaved"}));
  ASSERT_TRUE(server.waitForRequests("DELETE", QStringLiteral("/rest/v1/habits"), 1));
}

}  // namespace
}  // namespace vantry::testing
