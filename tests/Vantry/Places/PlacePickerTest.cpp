// The place picker hosted at 860×900 on the fake UI clock, with positions from
// an NMEA receiver on a local socket and a search service the test answers.
#include "Health/Screens/OnboardingLocationPickerView.h"
#include "Health/PlaceLookup.h"

#include "support/NmeaReceiver.h"
#include "support/ReferenceImages.h"
#include "support/Waits.h"

#include "platform/system/CurrentLocation.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <memory>

namespace vantry::place_picker_test {

namespace {
const QString kTimeoutText =
    QStringLiteral("Could not load your current location. You can still press and hold on the map to choose a spot.");

// 48°07.038' N, 11°31.000' E.
QByteArray fixBurst() {
  // The digits are degrees and minutes run together: 4807.038 is 48 + 7.038 / 60 = 48.1173, and
  // 01131.000 is 11 + 31 / 60 = 11.516667, the values expected of the saved place.
  return vantry_test::nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
         vantry_test::nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230324,003.1,W");
}
// Status V marks the sentence as having no valid position and the position fields are empty, so a
// receiver sending this never yields a location.
QByteArray noFixBurst() { return vantry_test::nmeaSentence("GPRMC,123519,V,,,,,,,230324,,"); }

// A search the picker has started, held with its answer callback so that the test decides when it
// is answered, even after the text has changed.
struct PendingSearch {
  place_lookup::SearchRequest request;
  place_lookup::SearchAnswer answer;
};

MapItem result(const char *name, double lat, double lon, const char *street = nullptr) {
  MapItem item;
  item.name = QString::fromUtf8(name);
  item.placemark.coordinate = {lat, lon};
  if (street) item.placemark.thoroughfare = QString::fromUtf8(street);
  item.placemark.locality = QStringLiteral("Munich");
  return item;
}
}  // namespace

// Holds what the picker asks for and what it hands back: searches collects requests that wait for
// an answer, saved collects the places passed to onComplete. Both start empty, since gtest builds
// a new fixture object for each test.
class PlacePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback keeps a pointer to the fixture, so TearDown has to take it out before the
    // object is destroyed.
    place_lookup::setSearchForTesting([this](const place_lookup::SearchRequest &r, place_lookup::SearchAnswer a) {
      searches.push_back({r, std::move(a)});
    });
  }
  void TearDown() override {
    place_lookup::setSearchForTesting({});
    place_lookup::setGeocoderForTesting({});
    // By now the test's receiver, a local of its body, is gone; the source must not go on pointing
    // at it.
    platform::CurrentLocation::setSourceForTesting({}, {});
  }
  // Points the location service at a receiver.
  void useReceiver(vantry_test::NmeaReceiver &receiver) {
    // Has to run before the harness is built, because a picker without an existing place starts
    // locating by itself once it is shown.
    ASSERT_TRUE(receiver.listen());
    platform::CurrentLocation::setSourceForTesting(QStringLiteral("nmea"), receiver.parameters());
  }
  // Without an existing place the picker tries to locate the user and has nothing to save at
  // first; with one it starts from that place.
  OnboardingLocationPickerView picker(std::optional<HabitLocation> existing = std::nullopt) {
    OnboardingLocationPickerView v;
    v.templ.name = QStringLiteral("Gym");
    v.method.type = VerificationType::location;
    v.existingLocation = std::move(existing);
    v.onComplete = [this](std::optional<HabitLocation> place) { saved.push_back(place); };
    return v;
  }
  static QString cardTitle(const ui::testing::Harness &h) { return h.find("location-picker-name").text(); }
  static constexpr QPointF kGround{430, 420};

  std::vector<PendingSearch> searches;
  std::vector<std::optional<HabitLocation>> saved;
};

TEST_F(PlacePickerTest, InitialStates) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  {
    ui::testing::Harness h(picker(), {860, 900});
    EXPECT_EQ(cardTitle(h), QStringLiteral("No location chosen yet"));
    EXPECT_TRUE(h.findText("Search for a place, or press and hold on the map to drop your pin.").exists());
    EXPECT_FALSE(h.find("location-picker-save").isEnabled());
    EXPECT_TRUE(h.findText("100m").exists());
    EXPECT_FALSE(h.findText(kTimeoutText).exists());
    // 2.9 s and then 0.2 s bracket the 3 s limit: the message is absent just before it and present
    // at 3.1 s.
    h.advance(2.9);
    EXPECT_FALSE(h.findText(kTimeoutText).exists());
    h.advance(0.2);
    EXPECT_TRUE(h.findText(kTimeoutText).exists()) << "the locate time-out after 3 s";
    h.tap(h.find("location-picker-save"));
    EXPECT_TRUE(saved.empty());
  }
  // Blank names are shown as "Selected Location" and others are trimmed. None of the radii is the
  // default of 100 m, so the texts prove that the place's own radius is used.
  const struct {
    const char *name;
    double radius;
    const char *title;
    const char *radiusText;
  } existing[] = {
      {"Selected Location", 30, "Selected Location", "30m"},
      {"   ", 150, "Selected Location", "150m"},
      {"  Pool  ", 500, "Pool", "500m"},
  };
  for (const auto &e : existing) {
    HabitLocation place;
    place.latitude = 48.1;
    place.longitude = 11.5;
    place.locationName = QString::fromUtf8(e.name);
    place.radius = e.radius;
    ui::testing::Harness h(picker(place), {860, 900});
    EXPECT_EQ(cardTitle(h), QString::fromUtf8(e.title)) << e.name;
    EXPECT_TRUE(h.findText(QString::fromUtf8(e.radiusText)).exists()) << e.name;
    EXPECT_TRUE(h.find("location-picker-save").isEnabled());
    EXPECT_TRUE(h.findText("This circle is the area around the place you picked.").exists());
    h.advance(3.5);
    EXPECT_FALSE(h.findText(kTimeoutText).exists()) << "an existing place asks for no location";
  }
}

// The locate time-out's warning takes its own lines in the card: it never
// lies over the pin, the card's title or the hint, at any window width.
TEST_F(PlacePickerTest, TheWarningLiesClearOfThePinAndTheCardsLines) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  for (const double width : {380.0, 860.0, 1600.0}) {
    SCOPED_TRACE(width);
    ui::testing::Harness h(picker(), {width, 900});
    h.advance(3.5);
    const auto warning = h.find("location-picker-warning");
    // Stops here if the warning is missing; the frames compared below would mean nothing without
    // it.
    ASSERT_TRUE(warning.exists());
    const QRectF card = h.find("location-picker-selection-card").frame();
    const QRectF w = warning.frame();
    EXPECT_TRUE(card.contains(w)) << "inside the card";
    for (const QRectF other : {h.find("location-picker-name").frame(),
                               h.findText("Search for a place, or press and hold on the map to drop your pin.").frame(),
                               h.findText("Radius").frame()})
      EXPECT_FALSE(w.intersects(other)) << "clear of the card's other lines";
    h.writeArtifact(QStringLiteral("warning-%1").arg(int(width)), 1);
  }
}

TEST_F(PlacePickerTest, TheFirstLocationPlacesThePinOnce) {
  vantry_test::NmeaReceiver receiver(fixBurst());
  useReceiver(receiver);
  ui::testing::Harness h(picker(), {860, 900});
  // The position comes over a real socket, so this waits for it and refreshes the view on each
  // check. The test does not advance the fake clock meanwhile, so the locate time-out is not
  // reached.
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.find("location-picker-save").isEnabled();
  }));
  EXPECT_EQ(cardTitle(h), QStringLiteral("Selected Location"));
  h.tap(h.find("location-picker-save"));
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_TRUE(saved[0]);
  EXPECT_NEAR(saved[0]->latitude, 48.1173, 1e-6);
  EXPECT_NEAR(saved[0]->longitude, 11.516667, 1e-6);
  EXPECT_EQ(saved[0]->locationName, QStringLiteral("Selected Location"));
  EXPECT_EQ(saved[0]->radius, 100);

  // A press and hold moves the pin; a recentre afterwards never does.
  h.press(kGround);
  // 0.35 s counts as a hold, while the 0.2 s press in the next test does not; the limit lies in
  // between.
  h.advance(0.35);
  h.release(kGround);
  h.tap(h.find("location-picker-recenter"));
  h.advance(3.5);
  h.tap(h.find("location-picker-save"));
  ASSERT_EQ(saved.size(), 2u);
  // Sum of both offsets in degrees. 1e-4 is a hundred times the tolerance used for the located
  // position, so the saved pin is the pressed point and not the fix again.
  EXPECT_GT(std::abs(saved[1]->latitude - saved[0]->latitude) + std::abs(saved[1]->longitude - saved[0]->longitude), 1e-4);
  EXPECT_NE(saved[1]->id, saved[0]->id) << "every save is a new place";
  EXPECT_FALSE(h.findText(kTimeoutText).exists()) << "the recentre found the location it had";
}

TEST_F(PlacePickerTest, PressAndHoldDropsAPin) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  ui::testing::Harness h(picker(), {860, 900});
  // Too short, and moved too far: no pin.
  h.press(kGround);
  h.advance(0.2);
  h.release(kGround);
  h.press(kGround);
  // The offset (6, 9) is about 10.8 points long. The hold of 0.4 s would be long enough, so the
  // movement alone prevents the pin.
  h.move(kGround + QPointF(6, 9));
  h.advance(0.4);
  h.release(kGround + QPointF(6, 9));
  EXPECT_FALSE(h.find("location-picker-save").isEnabled());

  std::vector<ui::Coordinate> asked;
  // Answers inside the call, so the title and address are ready right after the release. It also
  // records the coordinate, which must come back unchanged in the saved place.
  place_lookup::setGeocoderForTesting([&](ui::Coordinate c, place_lookup::GeocodeAnswer a) {
    asked.push_back(c);
    MapPlacemark p;
    p.name = QStringLiteral("Marienplatz");
    p.thoroughfare = QStringLiteral("Marienplatz");
    p.subThoroughfare = QStringLiteral("8");
    p.locality = QStringLiteral("Munich");
    a({p});
  });
  h.press(kGround);
  h.advance(0.35);
  h.release(kGround);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(cardTitle(h), QStringLiteral("Marienplatz"));
  EXPECT_EQ(h.find("location-picker-address").text(), QStringLiteral("8 Marienplatz, Munich"));
  EXPECT_TRUE(h.findText("This circle is the area around the place you picked.").exists());
  EXPECT_FALSE(h.findText(kTimeoutText).exists()) << "a dropped pin clears the message";
  h.tap(h.find("location-picker-save"));
  ASSERT_EQ(saved.size(), 1u);
  // The address holds the name, so the address alone names the place.
  EXPECT_EQ(saved[0]->locationName, QStringLiteral("8 Marienplatz, Munich"));
  EXPECT_DOUBLE_EQ(saved[0]->latitude, asked[0].latitude);
  EXPECT_DOUBLE_EQ(saved[0]->longitude, asked[0].longitude);
}

TEST_F(PlacePickerTest, OneSearchAfterTypingPausesAndStaleAnswersAreDropped) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  ui::testing::Harness h(picker(), {860, 900});
  h.tap(h.find("location-picker-search"));
  // Each letter restarts the pause. After the fourth, 0.4 s is still too short and 0.65 s is
  // enough, so 1.6 s of typing ends in one search for the full word.
  for (const char *letter : {"p", "o", "o", "l"}) {
    h.type(QString::fromUtf8(letter));
    h.advance(0.4);
  }
  EXPECT_TRUE(searches.empty());
  h.advance(0.25);
  ASSERT_EQ(searches.size(), 1u);
  EXPECT_EQ(searches[0].request.query, QStringLiteral("pool"));
  EXPECT_FALSE(searches[0].request.region) << "neither a location nor a pin yet";

  h.type(QStringLiteral(" "));
  h.advance(1);
  EXPECT_EQ(searches.size(), 1u) << "a trailing blank is not searched again";

  // The answer for "pool" arrives after the text changed: dropped.
  h.type(QStringLiteral("s"));
  searches[0].answer(std::vector<MapItem>{result("Old Pool", 48.1, 11.5)}, std::nullopt);
  h.update();
  EXPECT_FALSE(h.findText("Old Pool").exists());
  h.advance(0.7);
  ASSERT_EQ(searches.size(), 2u);
  // "Bad" has a latitude of 100 and cannot be placed on the map; the two usable results around it
  // must still be listed.
  searches[1].answer(std::vector<MapItem>{result("Lake Pools", 48.13, 11.56, "Seestraße"),
                                          result("Bad", 100, 0), result("City Pools", 48.15, 11.58, "Ring")},
                     std::nullopt);
  h.update();
  EXPECT_TRUE(h.findText("Lake Pools").exists());
  EXPECT_TRUE(h.findText("City Pools").exists());
  EXPECT_TRUE(h.findText("Every match is on the map. Click a pin or a row to pick one.").exists());

  // Picking a row names the pin; the region of the next search is around it.
  h.tap(h.findText("City Pools"));
  EXPECT_EQ(cardTitle(h), QStringLiteral("City Pools"));
  EXPECT_EQ(h.find("location-picker-address").text(), QStringLiteral("Ring, Munich"));
  EXPECT_FALSE(h.findText("Lake Pools").exists()) << "the list closes";

  // Clearing keeps the pin and its name; an emptied text searches nothing.
  h.tap(h.findLabel("Clear search"));
  h.advance(1);
  EXPECT_EQ(searches.size(), 2u);
  EXPECT_EQ(cardTitle(h), QStringLiteral("City Pools"));
  h.tap(h.find("location-picker-save"));
  ASSERT_EQ(saved.size(), 1u);
  // The address "Ring, Munich" does not contain the name, so its part before the comma is added to
  // the name.
  EXPECT_EQ(saved[0]->locationName, QStringLiteral("City Pools · Ring"));
}

TEST_F(PlacePickerTest, SubmittedSearchOutcomes) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  ui::testing::Harness h(picker(), {860, 900});
  h.tap(h.find("location-picker-search"));
  h.type(QStringLiteral("nowhere"));
  // Return searches at once, with no time passed on the clock. The pause begun by typing must then
  // neither search again nor wipe the message.
  h.key(Qt::Key_Return);
  ASSERT_EQ(searches.size(), 1u);
  searches[0].answer(std::vector<MapItem>{}, std::nullopt);
  h.update();
  EXPECT_TRUE(h.findText("No nearby results found for \"nowhere\".").exists());
  h.advance(1);
  EXPECT_EQ(searches.size(), 1u) << "a submit inside the pause is the only search of that text";
  EXPECT_TRUE(h.findText("No nearby results found for \"nowhere\".").exists());

  // The same empty outcome of the pause alone shows no message.
  h.tap(h.find("location-picker-search"));
  h.type(QStringLiteral("x"));
  h.advance(0.7);
  ASSERT_EQ(searches.size(), 2u);
  searches[1].answer(std::vector<MapItem>{}, std::nullopt);
  h.update();
  EXPECT_FALSE(h.findText("No nearby results found for \"nowherex\".").exists());

  // No search service on this system: the failure line.
  place_lookup::setSearchForTesting({});
  h.tap(h.find("location-picker-search"));
  // The same text was searched a moment ago, yet Return searches it again: the skip for unchanged
  // text applies to the pause, not to a submit.
  h.key(Qt::Key_Return);
  ASSERT_TRUE(vantry_test::runUntil([&] {
    h.update();
    return h.findText("Search failed: Place search is not available on this system.").exists();
  }));
}

TEST_F(PlacePickerTest, AResultOnThePinIsSelectedAndNamesIt) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  HabitLocation place;
  place.latitude = 48.1;
  place.longitude = 11.5;
  place.locationName = QStringLiteral("My gym");
  ui::testing::Harness h(picker(place), {860, 900});
  h.tap(h.find("location-picker-search"));
  h.type(QStringLiteral("gym"));
  h.advance(0.7);
  ASSERT_EQ(searches.size(), 1u);
  ASSERT_TRUE(searches[0].request.region);
  EXPECT_EQ(searches[0].request.region->center, (ui::Coordinate{48.1, 11.5}));
  EXPECT_EQ(searches[0].request.region->span, (ui::CoordinateSpan{0.25, 0.25}));
  // 0.000004 degrees is under half a metre, close enough to count as the same place. The result
  // then replaces "My gym" on the card without a tap.
  searches[0].answer(std::vector<MapItem>{result("Iron Gym", 48.100004, 11.500004, "Hauptstraße")}, std::nullopt);
  h.update();
  h.advance(0.1);
  EXPECT_EQ(cardTitle(h), QStringLiteral("Iron Gym"));
  EXPECT_EQ(h.find("location-picker-address").text(), QStringLiteral("Hauptstraße, Munich"));
}

// Works on PlacePickerState without a view. An answer carries the coordinate it was asked for and
// is accepted if that is still the selected one, so the answer for 48.1 arriving after the move to
// 48.2 changes nothing.
TEST_F(PlacePickerTest, GeocoderAnswersForAMovedPinAreDropped) {
  auto state = std::make_shared<PlacePickerState>(std::nullopt);
  state->onComplete = [this](std::optional<HabitLocation> place) { saved.push_back(place); };
  // No point is selected yet: save() sets the error text and does not call onComplete.
  state->save();
  EXPECT_EQ(state->locationError.get(), QStringLiteral("Please choose a valid map location before saving."));
  EXPECT_TRUE(saved.empty());
  state->dropPin({48.1, 11.5});
  state->dropPin({48.2, 11.6});
  state->applyGeocodedPlace(QStringLiteral("Old"), QStringLiteral("Old Street"), {48.1, 11.5});
  EXPECT_EQ(state->locationAddress.get(), QString());
  EXPECT_EQ(state->cardTitle(), QStringLiteral("Selected Location"));
  state->applyGeocodedPlace(QStringLiteral("New"), QStringLiteral("New Street"), {48.2, 11.6});
  EXPECT_EQ(state->cardTitle(), QStringLiteral("New"));
  // Holds when the card hides the address as well as when it shows "New Street"; showing anything
  // else fails.
  EXPECT_FALSE(state->showsCardAddress() && state->locationAddress.get() != QStringLiteral("New Street"));
  EXPECT_EQ(state->selectedPinLabel(), QStringLiteral("New Street"));
  state->dropPin({100, 0});
  EXPECT_EQ(state->selectedCoordinate.get(), (ui::Coordinate{48.2, 11.6})) << "an unusable point is ignored";

  // Dragging the map more than 8 points closes the result list.
  state->dismissSearchOnDrag({5, 6});
  // The distance is measured diagonally: (5, 6) is about 7.8 points and leaves the list open, (6,
  // 6) below is about 8.5 and closes it.
  EXPECT_TRUE(state->showsSearchList.get());
  state->dismissSearchOnDrag({6, 6});
  EXPECT_FALSE(state->showsSearchList.get());
}

TEST_F(PlacePickerTest, Picture) {
  vantry_test::NmeaReceiver silent(noFixBurst());
  useReceiver(silent);
  HabitLocation place;
  place.latitude = 48.137;
  place.longitude = 11.575;
  place.locationName = QStringLiteral("Riverside Gym");
  place.radius = 150;
  ui::testing::Harness h(picker(place), {860, 900});
  h.tap(h.find("location-picker-search"));
  h.type(QStringLiteral("pool"));
  h.advance(0.7);
  ASSERT_EQ(searches.size(), 1u);
  searches[0].answer(std::vector<MapItem>{result("Lake Pools", 48.13, 11.56, "Seestraße"),
                                          result("City Pools", 48.15, 11.58, "Ring")},
                     std::nullopt);
  // The place, the results and the steps of the fake clock are fixed, so the screen after this
  // second can be matched against a stored picture.
  h.advance(1);
  EXPECT_TRUE(matchesReference(h, QStringLiteral("picker-search")));
}

}  // namespace vantry::place_picker_test
