/*
 * Turns raw map search results into spots with an id and display texts, and computes the map
 * region around a set of coordinates. fromMapItem() rejects an unusable coordinate first, then
 * builds the texts from the item and its placemark, falling back step by step where parts are
 * missing. The text helpers treat an absent part and a blank one alike, and nothing here keeps
 * state between calls.
 */
#include "LocationSearchSpot.h"

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {
QString trimmed(const std::optional<QString> &s) { return s ? s->trimmed() : QString(); }

// The part before the first comma, trimmed (the whole text without one).
QString beforeFirstComma(const QString &text) {
  const qsizetype comma = text.indexOf(u',');
  return (comma < 0 ? text : text.left(comma)).trimmed();
}
}  // namespace

bool isUsableCoordinate(const ui::Coordinate &c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.isValid();
}

std::optional<LocationSearchSpot> LocationSearchSpot::fromMapItem(const MapItem &item) {
  const ui::Coordinate c = item.placemark.coordinate;
  if (!isUsableCoordinate(c)) return std::nullopt;
  LocationSearchSpot s;
  s.name = trimmed(item.name);
  if (s.name.isEmpty()) s.name = QStringLiteral("Unknown");
  s.address = mapItemAddress(item);
  s.pinLabel = mapItemPinLabel(item, s.name);
  if (s.pinLabel.isEmpty()) s.pinLabel = s.name;
  s.latitude = c.latitude;
  s.longitude = c.longitude;
  // Built from content alone, so the same result found again gets the same id. Coordinates count
  // to six decimals: 40.7127753 enters as 40.712775, and results that differ only beyond that,
  // with equal name and address, share an id.
  s.id = QString::number(c.latitude, 'f', 6) + u',' + QString::number(c.longitude, 'f', 6) + u'|' + s.name + u'|' +
         s.address;
  return s;
}

QString LocationSearchSpot::joinedParts(const std::vector<std::optional<QString>> &parts, const QString &separator) {
  QStringList kept;
  for (const auto &p : parts) {
    const QString t = trimmed(p);
    if (!t.isEmpty()) kept << t;
  }
  return kept.join(separator);
}

QString LocationSearchSpot::cleanedAddress(const std::optional<QString> &address, const std::optional<QString> &name) {
  QString a = trimmed(address);
  if (a.isEmpty()) return a;
  // 15 and 5 are the lengths of the two suffixes and must change with them. The match is
  // case-sensitive, and at most one suffix is cut.
  if (a.endsWith(QStringLiteral(", United States")))
    a = a.chopped(15).trimmed();
  else if (a.endsWith(QStringLiteral(", USA")))
    a = a.chopped(5).trimmed();
  const QString n = trimmed(name);
  const QString prefix = n.toLower() + QStringLiteral(", ");
  // Drops a name repeated at the front: "Blue Cafe" with "Blue Cafe, 5 Main St" leaves "5 Main
  // St". The comma in the prefix keeps "Blue Cafeteria, 5 Main St" whole.
  if (!n.isEmpty() && a.toLower().startsWith(prefix)) a = a.mid(prefix.size()).trimmed();
  return a;
}

QString LocationSearchSpot::placemarkAddress(const MapPlacemark &p) {
  // House number 12, "Main St", "Springfield" and "IL" give "12 Main St, Springfield, IL"; a
  // missing part takes its separator with it. The title is used only when all four are blank.
  const QString street = joinedParts({p.subThoroughfare, p.thoroughfare}, QStringLiteral(" "));
  const QString area = joinedParts({p.locality, p.administrativeArea}, QStringLiteral(", "));
  const QString line = joinedParts({street, area}, QStringLiteral(", "));
  if (!line.isEmpty()) return line;
  return cleanedAddress(p.title, p.name);
}

// No richer address forms exist here: the placemark is the whole address.
QString LocationSearchSpot::mapItemAddress(const MapItem &item) { return placemarkAddress(item.placemark); }

QString LocationSearchSpot::mapItemPinLabel(const MapItem &item, const QString &fallback) {
  const MapPlacemark &p = item.placemark;
  const QString street = joinedParts({p.subThoroughfare, p.thoroughfare}, QStringLiteral(" "));
  if (!street.isEmpty()) return street;
  const QString locality = trimmed(p.locality);
  if (!locality.isEmpty()) return locality;
  return fallback.trimmed();
}

QString LocationSearchSpot::displayLabel(const QString &rawName, const QString &rawAddress) {
  const QString name = rawName.trimmed();
  const QString address = rawAddress.trimmed();
  if (name.isEmpty()) return address;
  if (address.isEmpty()) return name;
  // An address that already contains the name stands alone. Otherwise its first part is added
  // unless the name has it: "Gym" with "12 Main St, Springfield" gives "Gym · 12 Main St", while
  // "12 Main St Gym" stays as it is.
  if (address.contains(name, Qt::CaseInsensitive)) return address;
  const QString first = beforeFirstComma(address);
  if (!first.isEmpty() && !name.contains(first, Qt::CaseInsensitive)) return name + QStringLiteral(" · ") + first;
  return name;
}

std::optional<ui::CoordinateRegion> LocationSearchSpot::fittingRegion(const std::vector<ui::Coordinate> &coordinates) {
  std::optional<ui::Coordinate> lo, hi;
  for (const ui::Coordinate &c : coordinates) {
    // Skipped before it can touch the bounds, so one bad coordinate does not distort the frame; if
    // none is usable, there is no region.
    if (!isUsableCoordinate(c)) continue;
    if (!lo) {
      lo = hi = c;
      continue;
    }
    lo->latitude = std::min(lo->latitude, c.latitude);
    lo->longitude = std::min(lo->longitude, c.longitude);
    hi->latitude = std::max(hi->latitude, c.latitude);
    hi->longitude = std::max(hi->longitude, c.longitude);
  }
  if (!lo) return std::nullopt;
  ui::CoordinateRegion r;
  r.center = {(lo->latitude + hi->latitude) / 2, (lo->longitude + hi->longitude) / 2};
  // The factor leaves a margin: latitudes 40.0 and 40.1 give a span of 0.17, so 0.035 is free on
  // each side. The minimum of 0.012 keeps a single point, whose extent is 0, from producing an
  // empty span.
  r.span = {std::max(0.012, (hi->latitude - lo->latitude) * 1.7), std::max(0.012, (hi->longitude - lo->longitude) * 1.7)};
  return r;
}

}  // namespace vantry
