/*
 * Tests the path from a saved visits file to the card that tells a user how long they have stayed.
 * A test writes the JSON file, HabitLocationVisitStore reads it, a HabitLocationVisitWatcher picks
 * up the open stay and HabitLocationPresenceCard measures it against the habit's goal. When a
 * harness or watcher is already running, the file is written first and the change is then
 * announced with publishChange() or reload(). The card tests fix the clock at noon and, with no
 * user_id stored, work on the anonymous file.
 */
#include "Health/Screens/HabitLocationPresence.h"
#include "Health/HabitLocationVisitStore.h"

#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include "Habits/HabitController.h"
#include "Habits/Screens/HabitGoalVerificationPage.h"
#include "Kit/ColorHex.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantry::presence_test {
using platform::Date;

namespace {
// Contains letters, unlike kPlace, so the tests can tell upper-case from lower-case ids.
const QUuid kHabit = QUuid::fromString(QStringLiteral("6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D"));
const QUuid kPlace = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));

Date noon() { return *platform::Calendar::date(2025, 3, 5, 12, 0); }

// Leaves departedAt out when no departure is given, which makes it an open stay that goes on
// counting.
QJsonObject visit(QUuid habit, const QString &name, Date arrived, std::optional<Date> departed = {}) {
  QJsonObject o{{"habitId", platform::json::uuidText(habit)},
                {"placeId", platform::json::uuidText(kPlace)},
                {"placeName", name},
                {"arrivedAt", platform::Iso8601::format(arrived)}};
  if (departed) o.insert("departedAt", platform::Iso8601::format(*departed));
  return o;
}

// Creates the folder first, because the fixture's SetUp removes it, and replaces whatever the file
// held.
void writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// Writes "closed" even though it is empty: without that key the store reads no visits at all, as a
// case below shows. The credited map goes from habit id to day key.
void writeVisits(const QString &userId, const QJsonObject &open, const QJsonObject &credited = {}) {
  writeFile(HabitLocationVisitStore::shared().fileFor(userId),
            QJsonDocument(QJsonObject{{"open", open}, {"closed", QJsonArray{}}, {"creditedDays", credited}}).toJson());
}

UserHabit locationHabit(std::optional<qint64> meditationMinutes = std::nullopt,
                        const QString &config = QStringLiteral("10 min")) {
  UserHabit h;
  h.id = kHabit;
  h.templateName = QStringLiteral("Gym");
  h.icon = QStringLiteral("dumbbell");
  h.color = QStringLiteral("#0A6CFF");
  h.configValue = config;
  h.meditationMinutes = meditationMinutes;
  h.verificationMethod.type = VerificationType::location;
  return h;
}
}  // namespace

// The store is one shared object, so isolation comes from deleting its folder and the stored user
// id before each test.
class VisitStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(platform::Paths::documentsDir() + QStringLiteral("/location_visits")).removeRecursively();
    platform::UserDefaults::standard().remove(QStringLiteral("user_id"));
  }
  void TearDown() override { platform::Clock::useSystem(); }
  HabitLocationVisitStore &store = HabitLocationVisitStore::shared();
};

TEST_F(VisitStoreTest, FileNamesAndReads) {
  EXPECT_EQ(QFileInfo(store.fileFor(QString())).fileName(), QStringLiteral("visits_anonymous.json"));
  // Separators in a user id become underscores, so the id stays one file name within the folder.
  EXPECT_EQ(QFileInfo(store.fileFor(QStringLiteral("a/b:c"))).fileName(), QStringLiteral("visits_a_b_c.json"));
  EXPECT_TRUE(store.openVisits(QStringLiteral("u")).empty());
  EXPECT_FALSE(store.isCredited(QStringLiteral("u"), kHabit, noon()));

  const QByteArray arrived = R"("arrivedAt":"2025-03-05T09:00:00Z")";
  const QByteArray good = R"({"habitId":"6a1b8c3e-0d2f-4a5b-9c7d-1e2f3a4b5c6d","placeId":"11111111-2222-3333-4444-555555555555","placeName":"Gym",)" + arrived + "}";
  // The count is 0 where one bad part spoils the whole file: a missing "closed" key or a faulty
  // closed visit hides a well-formed open one too. Ids may be in lower case, and a null departedAt
  // reads as no departure.
  const struct {
    const char *what;
    QByteArray bytes;
    size_t open;
  } cases[] = {
      {"one open visit (lower-case ids read)", R"({"open":{"k":)" + good + R"(},"closed":[],"creditedDays":{}})", 1},
      {"two open visits", R"({"open":{"a":)" + good + R"(,"b":)" + good + R"(},"closed":[],"creditedDays":{}})", 2},
      {"no closed key", R"({"open":{"k":)" + good + R"(},"creditedDays":{}})", 0},
      {"closed visit without placeName",
       R"({"open":{"k":)" + good + R"(},"closed":[{"habitId":"6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D","placeId":"11111111-2222-3333-4444-555555555555",)" + arrived + R"(}],"creditedDays":{}})",
       0},
      {"fractional seconds", R"({"open":{"k":{"habitId":"6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D","placeId":"11111111-2222-3333-4444-555555555555","placeName":"Gym","arrivedAt":"2025-03-05T09:00:00.5Z"}},"closed":[],"creditedDays":{}})", 0},
      {"null departure", R"({"open":{"k":{"habitId":"6A1B8C3E-0D2F-4A5B-9C7D-1E2F3A4B5C6D","placeId":"11111111-2222-3333-4444-555555555555","placeName":"Gym","arrivedAt":"2025-03-05T09:00:00Z","departedAt":null}},"closed":[],"creditedDays":{}})", 1},
      {"not JSON", "{", 0},
  };
  for (const auto &c : cases) {
    writeFile(store.fileFor(QStringLiteral("u")), c.bytes);
    const auto open = store.openVisits(QStringLiteral("u"));
    EXPECT_EQ(open.size(), c.open) << c.what;
    for (const auto &v : open) {
      EXPECT_EQ(v.habitId, kHabit) << c.what;
      EXPECT_FALSE(v.departedAt) << c.what;
    }
  }
}

TEST_F(VisitStoreTest, CreditedFollowsTheLocalDayAndUpperCaseId) {
  const QString today = HabitLocationVisitStore::visitDayKey(noon());
  writeVisits(QStringLiteral("u"), {}, {{platform::json::uuidText(kHabit), today}});
  EXPECT_TRUE(store.isCredited(QStringLiteral("u"), kHabit, noon()));
  // One second past midnight has the same day key as noon; a full day either way has another.
  EXPECT_TRUE(store.isCredited(QStringLiteral("u"), kHabit, *platform::Calendar::date(2025, 3, 5, 0, 0, 1)));
  EXPECT_FALSE(store.isCredited(QStringLiteral("u"), kHabit, noon().addingTimeInterval(-86400)));
  EXPECT_FALSE(store.isCredited(QStringLiteral("u"), kHabit, noon().addingTimeInterval(86400)));
  writeVisits(QStringLiteral("u"), {}, {{platform::json::uuidText(kHabit).toLower(), today}});
  // Credit is looked up by the upper-case id text, so a lower-case key is not found, unlike the
  // habitId of a visit.
  EXPECT_FALSE(store.isCredited(QStringLiteral("u"), kHabit, noon()));
}

// Minutes left are rounded up and minutes stayed are rounded down: at 541 of 600 s, the 59 s left
// read "1 more minute" and the stay reads "9 of 10 min". Credit changes the status text but not
// the progress. An arrival 120 s in the future leaves 720 s, or 12 minutes, while the count and
// fraction stay at 0.
TEST(PresenceTexts, StatusAndProgress) {
  const struct {
    double elapsed, required;
    bool credited;
    const char *status;
    const char *progress;
    double fraction;
  } cases[] = {
      {59, 600, false, "We picked up that you arrived, and we're counting. Stay 10 more minutes and today counts.",
       "0 of 10 min", 59.0 / 600},
      {541, 600, false, "We picked up that you arrived, and we're counting. Stay 1 more minute and today counts.",
       "9 of 10 min", 541.0 / 600},
      {600, 600, false, "You've been here long enough. Today counts — leave whenever you like.", "10 of 10 min", 1},
      {30, 600, true, "You've been here long enough. Today counts — leave whenever you like.", "0 of 10 min",
       30.0 / 600},
      {-120, 600, false, "We picked up that you arrived, and we're counting. Stay 12 more minutes and today counts.",
       "0 of 10 min", 0},
  };
  for (const auto &c : cases) {
    const HabitLocationPresence p{QStringLiteral("Gym"), c.elapsed, c.required, c.credited};
    EXPECT_EQ(p.statusText(), QString::fromUtf8(c.status)) << c.elapsed;
    EXPECT_EQ(p.progressText(), QString::fromUtf8(c.progress)) << c.elapsed;
    EXPECT_DOUBLE_EQ(p.progressFraction(), c.fraction) << c.elapsed;
  }
  EXPECT_EQ((HabitLocationPresence{QStringLiteral("  \n"), 0, 60, false}.shownName()), QStringLiteral("your saved place"));
  EXPECT_EQ((HabitLocationPresence{QStringLiteral(" Pool "), 0, 60, false}.shownName()), QStringLiteral("Pool"));
}

// Adds a fixed clock and a fresh HabitController. The base SetUp clears visits and user id first;
// TearDown drops the controller before the base returns the clock to system time.
class PresenceCardTest : public VisitStoreTest {
 protected:
  void SetUp() override {
    VisitStoreTest::SetUp();
    platform::Clock::setFixed(noon());
    HabitController::resetSharedForTesting();
  }
  void TearDown() override {
    HabitController::resetSharedForTesting();
    VisitStoreTest::TearDown();
  }
  static void setHabits(std::vector<UserHabit> habits) { HabitController::shared().habits = std::move(habits); }
  static HabitLocationPresenceCard card(std::optional<QUuid> id = kHabit) {
    HabitLocationPresenceCard c;
    c.habitId = id;
    c.accent = colorFromHex(u"0A6CFF");
    c.surface = colorFromHex(u"D6CFB8");
    return c;
  }
};

// "45 minutes" is 45 * 60 = 2700 s, "45" without a unit becomes the default of 10 minutes, and 0
// meditation minutes are raised to one minute.
TEST_F(PresenceCardTest, GoalsAndWhichStayIsMeasured) {
  const struct {
    const char *what;
    UserHabit habit;
    double required;
  } goals[] = {
      {"45 minutes in the goal text", locationHabit(std::nullopt, QStringLiteral("45 minutes")), 2700},
      {"bare number falls back to 10", locationHabit(std::nullopt, QStringLiteral("45")), 600},
      {"meditation minutes 0 needs one", locationHabit(0), 60},
  };
  // Two open stays of one habit: the earlier arrival is measured, so elapsed is 300 s and not 60.
  writeVisits(QString(), {{"late", visit(kHabit, "Late", noon().addingTimeInterval(-60))},
                          {"early", visit(kHabit, "Early", noon().addingTimeInterval(-300))}});
  HabitLocationVisitWatcher watcher;
  for (const auto &g : goals) {
    const auto p = HabitLocationPresenceCard::presence(g.habit, watcher);
    ASSERT_TRUE(p) << g.what;
    EXPECT_EQ(p->required, g.required) << g.what;
    EXPECT_EQ(p->placeName, QStringLiteral("Early")) << g.what;
    EXPECT_EQ(p->elapsed, 300) << g.what;
  }
  // Nothing is measured for a habit verified in another way, for one without an id, or without a
  // habit.
  UserHabit notLocation = locationHabit();
  notLocation.verificationMethod.type = VerificationType::manual;
  EXPECT_FALSE(HabitLocationPresenceCard::presence(notLocation, watcher));
  UserHabit noId = locationHabit();
  noId.id.reset();
  EXPECT_FALSE(HabitLocationPresenceCard::presence(noId, watcher));
  EXPECT_FALSE(HabitLocationPresenceCard::presence(std::nullopt, watcher));
}

TEST_F(PresenceCardTest, WatcherTicksOnlyWhileAStayIsOpen) {
  // 59 s of 600 would not be enough by time; the credit for today alone brings up the finished
  // text.
  writeVisits(QString(), {{"k", visit(kHabit, "Gym", noon().addingTimeInterval(-59))}},
              {{platform::json::uuidText(kHabit), HabitLocationVisitStore::visitDayKey(noon())}});
  setHabits({locationHabit()});
  ui::testing::Harness h(ui::VStack({card(), ui::Spacer()}), {400, 300});
  EXPECT_TRUE(h.findText("You've been here long enough. Today counts — leave whenever you like.").exists());

  // A departed stay freezes while the clock runs on; the stay is no longer credited after a reload.
  writeVisits(QString(), {{"k", visit(kHabit, "Gym", noon().addingTimeInterval(-59), noon())}});
  HabitLocationVisitStore::shared().publishChange();
  // Three more seconds would turn 59 into 62 s and show "1 of 10 min" if the stay still counted.
  // It stays at 59, and the 541 s left round up to 10 minutes.
  h.advance(3);
  EXPECT_TRUE(h.findText("0 of 10 min").exists());
  EXPECT_TRUE(h.findText("We picked up that you arrived, and we're counting. Stay 10 more minutes and today counts.").exists());

  // An open stay moves with the one-second tick.
  writeVisits(QString(), {{"k", visit(kHabit, "Gym", noon().addingTimeInterval(-59))}});
  HabitLocationVisitStore::shared().publishChange();
  // The 3 s above and these 1.5 s put the clock 63.5 s after the arrival, past the first full
  // minute.
  h.advance(1.5);
  EXPECT_TRUE(h.findText("1 of 10 min").exists()) << h.dump().toStdString();

  // No open stay: the card goes and the tick stops.
  writeVisits(QString(), {});
  HabitLocationVisitStore::shared().publishChange();
  h.advance(0.5);
  EXPECT_FALSE(h.findText("1 of 10 min").exists());
}

TEST_F(PresenceCardTest, WatcherStartsOneTimer) {
  HabitLocationVisitWatcher watcher;
  EXPECT_FALSE(watcher.isTicking());
  writeVisits(QString(), {{"k", visit(kHabit, "Gym", noon())}});
  watcher.reload();
  EXPECT_TRUE(watcher.isTicking());
  watcher.reload();
  EXPECT_TRUE(watcher.isTicking());
  writeVisits(QString(), {});
  // One reload without an open stay ends the ticking, even though two reloads with one came
  // before.
  watcher.reload();
  EXPECT_FALSE(watcher.isTicking());
}

TEST_F(PresenceCardTest, TheGoalPageShowsTheCardOnlyForAnOpenStay) {
  setHabits({locationHabit()});
  HabitGoalVerificationPage page;
  page.habitId = kHabit;
  ui::testing::Harness h(ui::NavigationStack(ui::View(page)), {860, 900});
  // The card is absent before the file exists, so its later appearance comes from the published
  // change.
  EXPECT_FALSE(h.findText("You're at Gym").exists());
  writeVisits(QString(), {{"k", visit(kHabit, "Gym", noon().addingTimeInterval(-120))}});
  HabitLocationVisitStore::shared().publishChange();
  h.advance(0.5);
  EXPECT_TRUE(h.findText("You're at Gym").exists());
  EXPECT_TRUE(h.findText("2 of 10 min").exists());
  h.writeArtifact("goal-page-with-card", 1);
}

TEST_F(PresenceCardTest, CardPictures) {
  setHabits({locationHabit()});
  const struct {
    const char *reference;
    double stayed;
    const char *name;
  } cases[] = {{"presence-counting", 541, "Riverside Gym"}, {"presence-done", 600, "   "}};
  // A new harness for each case starts after the file is written, so no change has to be
  // published. At 541 s the card still counts; at 600 s the stay is long enough, and the blank
  // name gives way to "your saved place".
  for (const auto &c : cases) {
    writeVisits(QString(), {{"k", visit(kHabit, QString::fromUtf8(c.name), noon().addingTimeInterval(-c.stayed))}});
    ui::testing::Harness h(ui::VStack({card().padding(20), ui::Spacer()})
                               .background(colorFromHex(u"C9C6BC")),
                           {420, 220});
    EXPECT_TRUE(matchesReference(h, QString::fromUtf8(c.reference), {.scale = 2}));
  }
  // Without a habit id, or for another habit, nothing is drawn.
  ui::testing::Harness none(ui::VStack({card(std::nullopt), card(QUuid::createUuid())}), {420, 220});
  EXPECT_FALSE(none.findText("9 of 10 min").exists());
  EXPECT_FALSE(none.findLabel("You're at Riverside Gym. We picked up that you arrived, and we're counting. Stay 1 more minute and today counts.").exists());
}

}  // namespace vantry::presence_test
