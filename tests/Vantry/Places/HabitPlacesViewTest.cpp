/*
 * Checks the places page of a habit in two layers: its static rules on plain values, then the
 * hosted page driven by taps. The hosted tests put a habit into the shared HabitController, build
 * the page from the habit's id and read the result back from that controller. The picker is
 * reached through the page's navigation stack, with a silent place search and a local receiver
 * without a fix standing behind it. These replacements are process-wide, so they are set before a
 * page is built and taken back after each test.
 */
#include "Health/Screens/HabitPlacesView.h"
#include "Health/PlaceLookup.h"

#include "support/NmeaReceiver.h"
#include "support/ReferenceImages.h"

#include "Habits/HabitController.h"

#include "platform/system/CurrentLocation.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace vantry::habit_places_test {

namespace {
// The coordinates are the same for every place, so tests tell places apart by name, radius and id.
// Passing an id builds a second place with the identity of an existing one.
HabitLocation place(const char *name, double radius, QUuid id = QUuid::createUuid()) {
  HabitLocation p;
  p.id = id;
  p.latitude = 48.1;
  p.longitude = 11.5;
  p.locationName = QString::fromUtf8(name);
  p.radius = radius;
  return p;
}
std::vector<QString> names(const std::vector<HabitLocation> &places) {
  std::vector<QString> out;
  for (const auto &p : places) out.push_back(p.locationName);
  return out;
}
}  // namespace

TEST(HabitPlacesRules, DurationText) {
  // Set meditation minutes win over the config text and are raised to at least 1, so 0 and -5 both
  // read "1 minute". Without them the text is parsed and needs its unit: "45 min" gives 45, while
  // a bare "45" falls back to 10.
  const struct {
    std::optional<qint64> meditation;
    const char *config;
    const char *expected;
  } cases[] = {
      {30, "10 min", "30 minutes"}, {1, "10 min", "1 minute"},     {0, "10 min", "1 minute"},
      {-5, "10 min", "1 minute"},   {std::nullopt, "45 min", "45 minutes"}, {std::nullopt, "45", "10 minutes"},
  };
  for (const auto &c : cases) {
    UserHabit h;
    h.meditationMinutes = c.meditation;
    h.configValue = QString::fromUtf8(c.config);
    EXPECT_EQ(HabitPlacesView::durationText(h), QString::fromUtf8(c.expected)) << c.config;
  }
  // No habit at all gives the same default of 10 minutes.
  EXPECT_EQ(HabitPlacesView::durationText(std::nullopt), QStringLiteral("10 minutes"));
}

TEST(HabitPlacesRules, SaveAndRemove) {
  const HabitLocation a = place("A", 100), b = place("B", 100), c = place("C", 100);
  HabitLocation picked = place("B2", 200);
  // The second argument is the place being edited. The picked place takes its slot and its id, so
  // "B2" stays between "A" and "C".
  const auto changed = HabitPlacesView::placesAfterSave({a, b, c}, b, picked);
  EXPECT_EQ(names(changed), (std::vector<QString>{"A", "B2", "C"}));
  EXPECT_EQ(changed[1].id, b.id) << "a changed place keeps its id";
  EXPECT_EQ(changed[1].radius, 200);
  EXPECT_EQ(names(HabitPlacesView::placesAfterSave({a, c}, b, picked)), (std::vector<QString>{"A", "C", "B2"}))
      << "a place removed meanwhile: the result is appended";
  // Without a place being edited this is an addition: it goes to the end and keeps the id it came
  // with.
  EXPECT_EQ(HabitPlacesView::placesAfterSave({a}, std::nullopt, picked).back().id, picked.id);
  const HabitLocation twin = place("A again", 100, a.id);
  // Removal goes by id and takes out every match, so the twin sharing A's id goes as well.
  EXPECT_EQ(names(HabitPlacesView::placesAfterRemove({a, b, twin}, a.id)), (std::vector<QString>{"B"}));
}

class HabitPlacesViewTest : public ::testing::Test {
 protected:
  // The habit is only prepared here. Each hosted test stores it itself, after giving it the places
  // it needs.
  void SetUp() override {
    HabitController::resetSharedForTesting();
    habit.id = QUuid::createUuid();
    habit.templateName = QStringLiteral("Swim");
    habit.icon = QStringLiteral("figure.pool.swim");
    habit.color = QStringLiteral("#2E7D9A");
    habit.configValue = QStringLiteral("30 min");
    habit.verificationMethod.type = VerificationType::location;
    // Takes the request and never answers, so no result can arrive in the middle of a test.
    place_lookup::setSearchForTesting([](const place_lookup::SearchRequest &, place_lookup::SearchAnswer) {});
    // The picker asks for a location: a receiver without a fix answers.
    ASSERT_TRUE(receiver.listen());
    platform::CurrentLocation::setSourceForTesting(QStringLiteral("nmea"), receiver.parameters());
  }
  void TearDown() override {
    HabitController::resetSharedForTesting();
    place_lookup::setSearchForTesting({});
    platform::CurrentLocation::setSourceForTesting({}, {});
  }
  // Takes the first habit without a check, so a test must have stored one before calling this.
  static std::vector<HabitLocation> storedPlaces() { return HabitController::shared().habits.get().front().locations; }
  // The view is wrapped in a navigation stack because the picker opens as a page on top of it and
  // is left with "Back".
  ui::View page() const { return ui::NavigationStack(ui::View(HabitPlacesView{{}, habit.id})); }
  UserHabit habit;
  // The V in this RMC sentence marks the position as not valid, so the receiver answers but gives
  // no location to start from.
  vantry_test::NmeaReceiver receiver{vantry_test::nmeaSentence("GPRMC,123519,V,,,,,,,230324,,")};
};

TEST_F(HabitPlacesViewTest, AddChangeAndRemove) {
  HabitController::shared().habits = std::vector<UserHabit>{habit};
  ui::testing::Harness h(page(), {860, 900});
  EXPECT_TRUE(h.findText("No places yet").exists());
  EXPECT_TRUE(h.findText("If you're at any one of these for 30 minutes, the day counts. Time isn't added up across "
                         "places or across separate visits — one stay does it.")
                  .exists());
  EXPECT_TRUE(matchesReference(h, "places-empty"));

  // Add: the picker opens; going back saves nothing.
  h.tap(h.findText("Add a place"));
  h.advance(1);
  // Fatal, because the steps that follow make sense only with the picker open.
  ASSERT_TRUE(h.find("location-picker-save").exists());
  h.tap(h.findLabel("Back"));
  h.advance(1);
  EXPECT_TRUE(storedPlaces().empty());

  h.tap(h.findText("Add a place"));
  h.advance(1);
  // The press is held for 0.35 s at one point before the release, which picks the spot as a long
  // press; after it the picker has a place to save.
  h.press({430, 420});
  h.advance(0.35);
  h.release({430, 420});
  h.tap(h.find("location-picker-save"));
  h.advance(1);
  ASSERT_EQ(storedPlaces().size(), 1u);
  EXPECT_FALSE(h.find("location-picker-save").exists()) << "saving closes the picker page";
  EXPECT_TRUE(h.findText("Selected Location").exists());
  EXPECT_TRUE(h.findText("Within 100m").exists());

  // Change: the row opens the picker for the place; the place keeps its id.
  const QUuid firstId = storedPlaces()[0].id;
  h.tap(h.findText("Selected Location"));
  h.advance(1);
  ASSERT_TRUE(h.find("location-picker-save").exists());
  EXPECT_TRUE(h.findText("100m").exists());
  // Saved without a change, so the list must still hold one place under its old id, not a second
  // copy.
  h.tap(h.find("location-picker-save"));
  h.advance(1);
  ASSERT_EQ(storedPlaces().size(), 1u);
  EXPECT_EQ(storedPlaces()[0].id, firstId);

  // Removal takes effect at once, with no question in between; one update is enough to show the
  // empty page again.
  h.tap(h.findLabel("Remove Selected Location"));
  h.update();
  EXPECT_TRUE(storedPlaces().empty());
  EXPECT_TRUE(h.findText("No places yet").exists());
}

TEST_F(HabitPlacesViewTest, RowsPicture) {
  habit.locations = {place("Riverside Pool", 149.9), place("   ", 300)};
  HabitController::shared().habits = std::vector<UserHabit>{habit};
  ui::testing::Harness h(page(), {860, 900});
  EXPECT_TRUE(h.findText("Within 149m").exists());
  EXPECT_TRUE(h.findLabel("Remove Saved place").exists());
  EXPECT_TRUE(matchesReference(h, "places-list"));
}

}  // namespace vantry::habit_places_test
