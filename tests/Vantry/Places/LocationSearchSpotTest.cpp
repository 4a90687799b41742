/*
 * Checks the static helpers that turn map search results into named spots, address lines, pin
 * labels and a map region. They work on plain values, so the tests need no setup and can run in
 * any order. The expected strings settle what happens to texts that are missing, blank or padded
 * with spaces.
 */
#include "Health/LocationSearchSpot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vantry::search_spot_test {

namespace {
std::optional<QString> s(const char *text) { return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt; }

MapItem item(const char *name, double lat, double lon, MapPlacemark p = {}) {
  p.coordinate = {lat, lon};
  return {s(name), p};
}
}  // namespace

TEST(LocationSearchSpot, FromMapItem) {
  MapPlacemark street;
  street.subThoroughfare = "12";
  street.thoroughfare = "Unter den Linden";
  street.locality = "Berlin";
  const auto spot = LocationSearchSpot::fromMapItem(item("  Café Linden ", 52.52, 13.405, street));
  ASSERT_TRUE(spot);
  // The id joins the coordinate to six decimals, the trimmed name and the address with bars. The
  // pin label is the street line without the town.
  EXPECT_EQ(spot->id, QStringLiteral("52.520000,13.405000|Café Linden|12 Unter den Linden, Berlin"));
  EXPECT_EQ(spot->pinLabel, QStringLiteral("12 Unter den Linden"));

  const auto unnamed = LocationSearchSpot::fromMapItem(item(nullptr, 1, 2));
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->name, QStringLiteral("Unknown"));
  EXPECT_EQ(unnamed->id, QStringLiteral("1.000000,2.000000|Unknown|"));
  EXPECT_EQ(unnamed->pinLabel, QStringLiteral("Unknown")) << "the name stands in for an empty label";

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Latitudes beyond 90, longitudes beyond 180 and values that are not finite give no spot at all.
  for (const auto &[lat, lon] : std::vector<std::pair<double, double>>{{100, 0}, {0, 181}, {nan, 0}, {0, INFINITY}})
    EXPECT_FALSE(LocationSearchSpot::fromMapItem(item("Bad", lat, lon))) << lat << "," << lon;
}

TEST(LocationSearchSpot, AddressTexts) {
  // A leading name is dropped without regard to case, but the country has to match exactly, so
  // "United states" stays. One country is removed at most: "United States, USA" keeps "United
  // States".
  const struct {
    const char *address;
    const char *name;
    const char *expected;
  } cleaned[] = {
      {" 1 Main St, Springfield, United States ", nullptr, "1 Main St, Springfield"},
      {"joe's diner, 1 Main St, Springfield, USA", "Joe's Diner", "1 Main St, Springfield"},
      {"1 Main St, Springfield, United states", nullptr, "1 Main St, Springfield, United states"},
      {"1 Main St, United States, USA", nullptr, "1 Main St, United States"},
      {"   ", "x", ""},
      {nullptr, "x", ""},
  };
  for (const auto &c : cleaned)
    EXPECT_EQ(LocationSearchSpot::cleanedAddress(s(c.address), s(c.name)), QString::fromUtf8(c.expected)) << c.address;

  EXPECT_EQ(LocationSearchSpot::joinedParts({s(" a "), std::nullopt, s("  "), s("b")}, QStringLiteral(", ")),
            QStringLiteral("a, b"));
  EXPECT_EQ(LocationSearchSpot::joinedParts({}, QStringLiteral(", ")), QString());

  MapPlacemark p;
  p.thoroughfare = "High Street";
  EXPECT_EQ(LocationSearchSpot::placemarkAddress(p), QStringLiteral("High Street"));
  p = {};
  p.administrativeArea = "Bavaria";
  EXPECT_EQ(LocationSearchSpot::placemarkAddress(p), QStringLiteral("Bavaria"));
  // With no street or town fields the title is used, cleaned as above: the name "pool" takes
  // "Pool" off the front and the country goes from the end.
  p = {};
  p.title = "Pool, 3 Lake Rd, Townsville, United States";
  p.name = "pool";
  EXPECT_EQ(LocationSearchSpot::placemarkAddress(p), QStringLiteral("3 Lake Rd, Townsville"));

  MapPlacemark town;
  town.locality = " Townsville ";
  EXPECT_EQ(LocationSearchSpot::mapItemPinLabel(item("x", 0, 0, town), QStringLiteral("fb")), QStringLiteral("Townsville"));
  EXPECT_EQ(LocationSearchSpot::mapItemPinLabel(item("x", 0, 0), QStringLiteral(" fb ")), QStringLiteral("fb"));
}

TEST(LocationSearchSpot, DisplayLabel) {
  // An address that contains the name stands alone, and so does a name that contains the first
  // part of the address. Otherwise the two are joined, with the address cut at its first comma; if
  // that part is empty, the name remains.
  const struct {
    const char *name;
    const char *address;
    const char *expected;
  } cases[] = {
      {"Gym", "", "Gym"},
      {"", "1 Main St", "1 Main St"},
      {"gym", "The Gym, 1 Main St", "The Gym, 1 Main St"},
      {"Riverside Gym", "1 Main St, Springfield", "Riverside Gym · 1 Main St"},
      {"Gym at 1 Main St", "1 Main St, Springfield", "Gym at 1 Main St"},
      {"Gym", ", Springfield", "Gym"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(LocationSearchSpot::displayLabel(QString::fromUtf8(c.name), QString::fromUtf8(c.address)),
              QString::fromUtf8(c.expected))
        << c.name << " / " << c.address;
}

TEST(LocationSearchSpot, FittingRegion) {
  EXPECT_FALSE(LocationSearchSpot::fittingRegion({}));
  EXPECT_FALSE(LocationSearchSpot::fittingRegion({{100, 0}, {NAN, 1}}));
  const auto one = LocationSearchSpot::fittingRegion({{10, 20}});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, (ui::CoordinateRegion{{10, 20}, {0.012, 0.012}}));
  const auto two = LocationSearchSpot::fittingRegion({{10, 20}, {11, 20}, {95, 0}});
  ASSERT_TRUE(two);
  EXPECT_DOUBLE_EQ(two->center.latitude, 10.5);
  EXPECT_DOUBLE_EQ(two->center.longitude, 20);
  // The point {95, 0} is left out. Latitudes 10 to 11 span 1 degree, widened by a factor of 1.7;
  // the longitudes are equal, so that side gets the minimum of 0.012, as a single point does on
  // both sides.
  EXPECT_DOUBLE_EQ(two->span.latitudeDelta, 1.7);
  EXPECT_DOUBLE_EQ(two->span.longitudeDelta, 0.012);
}

}  // namespace vantry::search_spot_test
