// Reverse geocoding and place search for the place picker. No service for
// either exists on this system: the geocoder finds no placemark and the search
// answers that it is not available. A service can stand in later (tests set
// their own).
#pragma once

#include "LocationSearchSpot.h"

#include "platform/core/Error.h"

#include <functional>
#include <optional>
#include <vector>

namespace vantry::place_lookup {

// Placemarks for a coordinate; empty when nothing is known or the lookup failed.
using GeocodeAnswer = std::function<void(std::vector<MapPlacemark>)>;
using Geocoder = std::function<void(ui::Coordinate, GeocodeAnswer)>;

struct SearchRequest {
  QString query;                                  // natural language, as typed
  std::optional<ui::CoordinateRegion> region;     // near the user or the pin
  bool addressesAndPointsOfInterest = true;       // the result types asked for
};
// Items on success (possibly none), or an error.
using SearchAnswer = std::function<void(std::optional<std::vector<MapItem>>, std::optional<platform::Error>)>;
using Search = std::function<void(const SearchRequest &, SearchAnswer)>;

// Both answer later, on the main thread, never inside the call.
void reverseGeocode(ui::Coordinate coordinate, GeocodeAnswer answer);
void search(const SearchRequest &request, SearchAnswer answer);

// Tests: another geocoder or search; an empty function restores the default.
void setGeocoderForTesting(Geocoder geocoder);
void setSearchForTesting(Search search);

}  // namespace vantry::place_lookup
