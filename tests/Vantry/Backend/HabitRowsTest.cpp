// Habit rows: a friend's habits read with their column list, and the user's
// own rows written and read by the habit-row service.
#include "BackendTestSupport.h"

#include "Habits/SupabaseHabit.h"

#include "platform/core/Calendar.h"

#include <QUuid>

namespace vantry::testing {
namespace {

// A row with the columns these tests rely on for decoding; extra adds optional ones or replaces
// these. All rows built here share one id unless extra changes it.
QJsonObject friendRow(const QJsonObject &extra) {
  QJsonObject row{{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                  {"template_name", "Drink water"},
                  {"icon", "drop"},
                  {"color", "#3366FF"},
                  {"is_completed_today", false},
                  {"streak", 3}};
  for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
  return row;
}

// A row that can't be decoded is recorded as a failure and replaced by a default habit, so the
// caller's checks can go on. EXPECT is used because ASSERT returns without a value and won't
// compile in a function that returns one.
FriendHabit decodeFriend(const QJsonObject &o) {
  const auto h = FriendHabit::fromJson(o);
  EXPECT_TRUE(h);
  return h.value_or(FriendHabit{});
}

TEST(FriendHabitConversion, RowsBecomeReadOnlyHabits) {
  // "Today" and "yesterday" must not change while the test runs.
  platform::Clock::setFixed(*platform::Calendar::date(2024, 3, 5, 12, 0));
  // A bad id does not reject the row; the habit just has none. Without a method type the habit
  // falls back to a video check named "Check".
  const UserHabit noId = decodeFriend(friendRow({{"id", "not-a-uuid"}})).asUserHabit();
  EXPECT_FALSE(noId.id);
  EXPECT_EQ(noId.verificationMethod.type, VerificationType::video);
  EXPECT_EQ(noId.verificationMethod.name, QStringLiteral("Check"));
  EXPECT_EQ(noId.verificationMethods, std::vector{noId.verificationMethod});
  // The list of attempts is present but empty, which is not the same as an unset optional.
  EXPECT_TRUE(noId.verificationAttempts && noId.verificationAttempts->empty());

  // The template name decides here: a name starting with "Sleep" gives the activity method with
  // the bed icon, although the row says "video".
  const UserHabit sleep = decodeFriend(friendRow({{"template_name", "Sleep by 11"}, {"verification_method_type", "video"}}))
                              .asUserHabit();
  EXPECT_EQ(sleep.verificationMethod.type, VerificationType::activity);
  EXPECT_EQ(sleep.verificationMethod.name, QStringLiteral("Sleep"));
  EXPECT_EQ(sleep.verificationMethod.icon, QStringLiteral("bed.double.fill"));

  // The default template is "Drink water", whose goal is stored in millilitres and shown in litres
  // with at most two decimals: 2500 gives "2.5 L" and 1893, or 1.893 litres, gives "1.89 L". Text
  // that is no number passes through unchanged.
  EXPECT_EQ(decodeFriend(friendRow({{"config_value", "2500"}})).asUserHabit().configValue, QStringLiteral("2.5 L"));
  EXPECT_EQ(decodeFriend(friendRow({{"config_value", "1893"}})).asUserHabit().configValue, QStringLiteral("1.89 L"));
  EXPECT_EQ(decodeFriend(friendRow({{"config_value", "plenty"}})).asUserHabit().configValue, QStringLiteral("plenty"));

  // With "places" empty, the single latitude and longitude columns still yield one location, with
  // a radius of 100 and an empty name.
  const UserHabit legacyPlace = decodeFriend(friendRow({{"places", QJsonArray{}},
                                                        {"location_latitude", 52.5},
                                                        {"location_longitude", 13.4}}))
                                    .asUserHabit();
  ASSERT_EQ(legacyPlace.locations.size(), 1u);
  EXPECT_EQ(legacyPlace.locations[0].radius, 100);
  EXPECT_EQ(legacyPlace.locations[0].locationName, QString());

  // A place whose id can't be parsed is kept and given a new id, and the missing radius becomes
  // 100.
  const UserHabit places = decodeFriend(friendRow({{"places", QJsonArray{QJsonObject{{"id", "bad"}, {"latitude", 1}, {"longitude", 2}}}}}))
                               .asUserHabit();
  ASSERT_EQ(places.locations.size(), 1u);
  EXPECT_EQ(places.locations[0].radius, 100);
  EXPECT_FALSE(places.locations[0].id.isNull());

  const QString yesterday = platform::Iso8601::format(platform::Calendar::addingDays(platform::Date::now(), -1));
  // The stored flag still says done, but the date is a day old. isDoneToday looks at both and says
  // no; asUserHabit passes the flag on as it stands, yet leaves the supplements untaken.
  const FriendHabit supplements = decodeFriend(friendRow(
      {{"template_name", "Supplements"}, {"config_value", "Zinc, D3"}, {"is_completed_today", true},
       {"last_completed_date", yesterday}}));
  EXPECT_FALSE(supplements.isDoneToday());
  EXPECT_TRUE(supplements.asUserHabit().isCompletedToday);
  EXPECT_TRUE(supplements.asUserHabit().supplementsTaken.empty());
  const FriendHabit today = decodeFriend(friendRow({{"template_name", "Supplements"}, {"config_value", "Zinc, D3"},
                                                    {"is_completed_today", true},
                                                    {"last_completed_date", platform::Iso8601::format(platform::Date::now(), true)}}));
  EXPECT_TRUE(today.isDoneToday());
  // Once the completion is from today, the goal text counts as the list of supplements taken,
  // split at the comma and trimmed.
  EXPECT_EQ(today.asUserHabit().supplementsTaken, (std::vector<QString>{"Zinc", "D3"}));
  // This test has no fixture, so it puts the system clock back itself.
  platform::Clock::useSystem();
}

TEST(FriendHabitConversion, SleepWindow) {
  struct Row {
    const char *name;
    const char *templateName;
    const char *goal;
    std::optional<std::pair<QString, QString>> window;
  };
  // The window is all or nothing: in "22:30-7" the bedtime is fine, but the bad wake time voids
  // both. The last row shows that a well-formed goal is ignored when the template is not about
  // sleep.
  const std::vector<Row> rows = {
      {"bed and wake", "Sleep", "22:30-07:00", std::make_pair(QStringLiteral("22:30"), QStringLiteral("07:00"))},
      {"no colon", "Sleep", "22:30-7", std::nullopt},
      {"hour out of range", "Sleep", "25:00-07:00", std::nullopt},
      {"not a sleep habit", "Read", "22:30-07:00", std::nullopt},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decodeFriend(friendRow({{"template_name", row.templateName}, {"config_value", row.goal}})).sleepWindow(),
              row.window);
  }
}

// Adds a fixed clock to the backend fixture, at noon on 5 March 2024, so that one day back is
// plainly 4 March.
class HabitRowsTest : public BackendTest {
 protected:
  void SetUp() override {
    BackendTest::SetUp();
    // "Today" must not change while a test runs; the fake reads the same clock.
    platform::Clock::setFixed(*platform::Calendar::date(2024, 3, 5, 12, 0));
  }
};

TEST_F(HabitRowsTest, FriendHabitsAreFetchedWithTheirColumnsAndCached) {
  const fake::FakeUser &me = signIn();
  const QString friendId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  befriend(me.id, friendId);
  // B goes in before A, so A coming first in the result shows that the requested order by name was
  // applied.
  QJsonObject b = friendRow({{"template_name", "B habit"}, {"user_id", friendId}});
  QJsonObject a = friendRow({{"template_name", "A habit"}, {"user_id", friendId}});
  server.tables().insert(QStringLiteral("habits"), b);
  server.tables().insert(QStringLiteral("habits"), a);
  const auto habits = await(sharing().fetchFriendHabits(friendId));
  ASSERT_EQ(habits.size(), 2u);
  EXPECT_EQ(habits[0].templateName, QStringLiteral("A habit"));
  const auto gets = server.requests("GET", QStringLiteral("/rest/v1/habits"));
  ASSERT_EQ(gets.size(), 1u);
  // Reading a friend's rows names the columns it wants; the user's own rows are read without a
  // "select", as the round trip below shows.
  EXPECT_EQ(queryOf(gets[0]), (std::map<QString, QString>{{"user_id", "eq." + friendId},
                                                         {"select", FriendHabit::kSelectColumns},
                                                         {"order", "template_name.asc"}}));

  // Offline: the last list for that friend.
  server.dropNext("GET", QStringLiteral("/rest/v1/habits"));
  EXPECT_EQ(await(sharing().fetchFriendHabits(friendId)), habits);
  // Leaves nothing scripted behind, so that the next read really gets to the changed table.
  server.clearScriptedFailures();

  // A row without "streak" empties the list, and the empty list is cached.
  server.tables().rows(QStringLiteral("habits")).back().remove(QStringLiteral("streak"));
  // One of the two rows is still good, but a single bad one empties the whole list. This differs
  // from loadFriends, which keeps its old list.
  EXPECT_TRUE(await(sharing().fetchFriendHabits(friendId)).empty());
  server.scriptFailure("GET", QStringLiteral("/rest/v1/habits"), fake::HttpReply::text(500, "down"));
  // A server error falls back to the cache like a dropped connection. Getting an empty list here,
  // and not the two habits from before, shows that the empty one has replaced them.
  EXPECT_TRUE(await(sharing().fetchFriendHabits(friendId)).empty());
}

// A complete habit with an id but no places and no completion date. The goal is plain millilitres,
// and the id is the same one that friendRow uses.
UserHabit waterHabit() {
  UserHabit h;
  h.id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
  h.templateName = QStringLiteral("Drink water");
  h.icon = QStringLiteral("drop");
  h.color = QStringLiteral("#3366FF");
  h.configValue = QStringLiteral("2000");
  h.verificationMethod.name = QStringLiteral("Water");
  h.verificationMethod.icon = QStringLiteral("drop");
  h.verificationMethod.type = VerificationType::water;
  // The list takes a copy, so the method has to be filled in before this line.
  h.verificationMethods = {h.verificationMethod};
  h.streak = 4;
  return h;
}

TEST_F(HabitRowsTest, SignedOutSendsNothing) {
  SupabaseHabitService &service = SupabaseHabitService::shared();
  // Signed out, the fetch gives no value at all. An empty list would mean something else: that the
  // user was asked for and has no habits.
  EXPECT_EQ(await(service.fetchHabits()), std::nullopt);
  await(service.createHabit(waterHabit()));
  await(service.updateHabit(waterHabit()));
  await(service.deleteHabit(waterHabit()));
  EXPECT_TRUE(server.log().empty());
  EXPECT_FALSE(service.isLoading.get());
  EXPECT_EQ(service.errorMessage.get(), std::nullopt);
}

TEST_F(HabitRowsTest, OwnRowsRoundTrip) {
  const fake::FakeUser &me = signIn();
  SupabaseHabitService &service = SupabaseHabitService::shared();
  const auto none = await(service.fetchHabits());
  // The counterpart of the signed-out case: the optional is set and the list in it is empty.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(queryOf(server.requests("GET", QStringLiteral("/rest/v1/habits"))[0]),
            (std::map<QString, QString>{{"user_id", "eq." + me.id}, {"order", "created_at.asc"}}));

  UserHabit water = waterHabit();
  HabitLocation home;
  home.latitude = 52.5;
  home.longitude = 13.4;
  home.locationName = QStringLiteral("Home");
  HabitLocation gym = home;
  // The copy took over the id of home along with the coordinates, so the gym needs one of its own
  // to be told apart after the read.
  gym.id = QUuid::createUuid();
  gym.locationName = QStringLiteral("Gym");
  // Order matters: the first place also fills the single location columns, hence "Home" in
  // "location_name", while "places" carries both.
  water.locations = {home, gym};
  water.todayWaterMilliliters = 750;
  water.todayWaterAt = platform::Calendar::addingDays(platform::Date::now(), -1);  // yesterday: not sent
  await(service.createHabit(water));
  const auto posts = server.requests("POST", QStringLiteral("/rest/v1/habits"));
  ASSERT_EQ(posts.size(), 1u);
  const QJsonObject body = posts[0].request.jsonObject();
  // The id was parsed from lower-case text but is written in capitals, and the update and delete
  // filters below use the same spelling.
  EXPECT_EQ(body.value("id").toString(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
  EXPECT_EQ(body.value("user_id").toString(), me.id);
  EXPECT_EQ(body.value("location_name").toString(), QStringLiteral("Home"));
  EXPECT_EQ(body.value("places").toArray().size(), 2);
  // isNull is false for a missing key, which reads as undefined, so these two columns must be
  // present and hold null. The two after them must not be in the body at all.
  EXPECT_TRUE(body.value("step_goal").isNull());
  EXPECT_TRUE(body.value("last_completed_date").isNull());
  EXPECT_FALSE(body.contains("today_water_ml"));
  EXPECT_FALSE(body.contains("supplements_taken"));
  // The date has to be written in whole seconds, because the fetch refuses a "created_at" with a
  // fraction, as ReadsAndFailures shows.
  EXPECT_FALSE(body.value("created_at").toString().contains(u'.'));

  const auto fetched = await(service.fetchHabits());
  ASSERT_TRUE(fetched && fetched->size() == 1u);
  const UserHabit &back = fetched->front();
  EXPECT_EQ(back.id, water.id);
  // The goal does not come back as it was sent: "2000" is stored and read as "2 L".
  EXPECT_EQ(back.configValue, QStringLiteral("2 L"));
  EXPECT_EQ(back.verificationMethod.type, VerificationType::water);
  EXPECT_NE(back.verificationMethod.id, water.verificationMethod.id);  // a fresh id on every read
  ASSERT_EQ(back.locations.size(), 2u);
  EXPECT_EQ(back.locations[1].id, gym.id);
  EXPECT_TRUE(back.startedTrackingAt);

  // Update and delete address the row by its id and the user.
  water.streak = 5;
  await(service.updateHabit(water));
  await(service.deleteHabit(water));
  const std::map<QString, QString> byRow{{"id", "eq.0F8FAD5B-D9CB-469F-A165-70867728950E"}, {"user_id", "eq." + me.id}};
  EXPECT_EQ(queryOf(server.requests("PATCH", QStringLiteral("/rest/v1/habits"))[0]), byRow);
  EXPECT_EQ(queryOf(server.requests("DELETE", QStringLiteral("/rest/v1/habits"))[0]), byRow);
  // The table being empty shows that the delete's filter matched the stored row, capitals
  // included.
  EXPECT_TRUE(server.tables().rows(QStringLiteral("habits")).empty());

  // A habit without an id gets a fresh row id; without one it is never updated.
  UserHabit loose = waterHabit();
  loose.id.reset();
  await(service.createHabit(loose));
  // The earlier row was deleted above, so the one counted here is the habit without an id.
  EXPECT_EQ(server.tables().rows(QStringLiteral("habits")).size(), 1u);
  server.clearLog();
  await(service.updateHabit(loose));
  await(service.deleteHabit(loose));
  // Neither count can be negative, so a sum of zero means that both are zero.
  EXPECT_EQ(server.count("PATCH", QStringLiteral("/rest/v1/habits")) + server.count("DELETE", QStringLiteral("/rest/v1/habits")), 0);
}

TEST_F(HabitRowsTest, ReadsAndFailures) {
  const fake::FakeUser &me = signIn();
  SupabaseHabitService &service = SupabaseHabitService::shared();
  // Goes through the service's own row type so that all columns are there and only the method type
  // is out of the ordinary.
  QJsonObject row = SupabaseHabit::fromHabit(waterHabit(), QUuid::createUuid(), me.id, platform::Date::now()).toJson();
  row.insert(QStringLiteral("verification_method_type"), QStringLiteral("photo"));
  server.tables().insert(QStringLiteral("habits"), row);
  const auto fetched = await(service.fetchHabits());
  ASSERT_TRUE(fetched && fetched->size() == 1u);
  // A method type the reader doesn't handle turns into manual, and the row is kept.
  EXPECT_EQ(fetched->front().verificationMethod.type, VerificationType::manual);

  // Half a second in "created_at" is enough to fail the whole fetch, giving no value and an error
  // message instead of a shorter list.
  server.tables().rows(QStringLiteral("habits")).front().insert(QStringLiteral("created_at"), "2024-01-01T00:00:00.5Z");
  EXPECT_EQ(await(service.fetchHabits()), std::nullopt);
  ASSERT_TRUE(service.errorMessage.get());
  EXPECT_TRUE(service.errorMessage.get()->startsWith(QStringLiteral("Failed to fetch habits: ")));
  EXPECT_FALSE(service.isLoading.get());

  // Habit messages name the HTTP method that failed and leave out the server's text "x", whereas
  // the friend messages quote it. Each failure replaces the message before it, so each is checked
  // at once.
  server.scriptFailure("POST", QStringLiteral("/rest/v1/habits"), fake::HttpReply::text(500, "x"));
  await(service.createHabit(waterHabit()));
  EXPECT_EQ(service.errorMessage.get(), QStringLiteral("Failed to save habit: POST failed"));
  server.scriptFailure("PATCH", QStringLiteral("/rest/v1/habits"), fake::HttpReply::text(500, "x"));
  await(service.updateHabit(waterHabit()));
  EXPECT_EQ(service.errorMessage.get(), QStringLiteral("Failed to update habit: PATCH failed"));
  server.scriptFailure("DELETE", QStringLiteral("/rest/v1/habits"), fake::HttpReply::text(500, "x"));
  await(service.deleteHabit(waterHabit()));
  EXPECT_EQ(service.errorMessage.get(), QStringLiteral("Failed to delete habit: DELETE failed"));
  server.scriptFailure("GET", QStringLiteral("/rest/v1/habits"), fake::HttpReply::text(500, "x"));
  EXPECT_EQ(await(service.fetchHabits()), std::nullopt);
  // The row with the half second is still stored and would fail the fetch as well. The exact text
  // is what shows that the server error was reported.
  EXPECT_EQ(service.errorMessage.get(), QStringLiteral("Failed to fetch habits: GET failed"));
}

}  // namespace
}  // namespace vantry::testing
