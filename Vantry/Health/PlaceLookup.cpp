/*
 * Passes each lookup to a replaceable function, or gives a fixed answer when none is set. The
 * replacements live in two function-local statics, so one that is set serves later calls until a
 * setter overwrites it.
 */
#include "PlaceLookup.h"

#include "platform/core/Async.h"

namespace vantry::place_lookup {

namespace {
Geocoder &testGeocoder() {
  static Geocoder g;
  return g;
}
Search &testSearch() {
  static Search s;
  return s;
}
}  // namespace

void reverseGeocode(ui::Coordinate coordinate, GeocodeAnswer answer) {
  // Only the default goes through onMain() here; a replacement must itself answer later and on the
  // main thread.
  if (const Geocoder &g = testGeocoder()) return g(coordinate, std::move(answer));
  platform::onMain([answer = std::move(answer)] { answer({}); });
}

void search(const SearchRequest &request, SearchAnswer answer) {
  if (const Search &s = testSearch()) return s(request, std::move(answer));
  platform::onMain([answer = std::move(answer)] {
    answer(std::nullopt, platform::Error(QStringLiteral("MKErrorDomain"), 1,
                                         QStringLiteral("Place search is not available on this system.")));
  });
}

void setGeocoderForTesting(Geocoder geocoder) { testGeocoder() = std::move(geocoder); }
void setSearchForTesting(Search search) { testSearch() = std::move(search); }

}  // namespace vantry::place_lookup
