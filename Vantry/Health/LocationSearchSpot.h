// One place-search result ready to list and pin, the address texts made from
// search results and placemarks, and the region that frames a set of results.
#pragma once

#include "platform/ui/Map.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

// A place as a geocoder or a place search describes it.
struct MapPlacemark {
  ui::Coordinate coordinate;
  std::optional<QString> name;
  std::optional<QString> thoroughfare;     // street
  std::optional<QString> subThoroughfare;  // house number
  std::optional<QString> locality;
  std::optional<QString> administrativeArea;
  std::optional<QString> title;  // the one-line title a search result carries
  bool operator==(const MapPlacemark &) const = default;
};

// One place-search result.
struct MapItem {
  std::optional<QString> name;
  MapPlacemark placemark;
  bool operator==(const MapItem &) const = default;
};

// Accepted as a coordinate (latitude within ±90, longitude within ±180) and finite.
bool isUsableCoordinate(const ui::Coordinate &c);

struct LocationSearchSpot {
  QString id;
  QString name;
  QString address;
  QString pinLabel;
  double latitude = 0;
  double longitude = 0;
  bool operator==(const LocationSearchSpot &) const = default;

  ui::Coordinate coordinate() const { return {latitude, longitude}; }

  static std::optional<LocationSearchSpot> fromMapItem(const MapItem &item);
  static QString joinedParts(const std::vector<std::optional<QString>> &parts, const QString &separator);
  static QString cleanedAddress(const std::optional<QString> &address, const std::optional<QString> &name);
  static QString placemarkAddress(const MapPlacemark &placemark);
  static QString mapItemAddress(const MapItem &item);
  static QString mapItemPinLabel(const MapItem &item, const QString &fallback);
  static QString displayLabel(const QString &name, const QString &address);
  static std::optional<ui::CoordinateRegion> fittingRegion(const std::vector<ui::Coordinate> &coordinates);
};

}  // namespace vantry
