// A map bound to a camera region, showing markers, the user's location,
// circles in metres and polylines. No tile source is reachable, so the ground
// is a plain projected background with a graticule (said once in the log).
//
//   ui::Map(camera.binding(), {ui::MapContent::marker("Home", home).tint(accent).tag(id),
//                             ui::MapContent::circle(home, 150).foregroundStyle(accent.opacity(0.15))})
//       .mapSelection(selected.binding())
//       .onMapTap([](ui::Coordinate c) { … })
#pragma once

#include "platform/ui/Hashable.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <vector>

namespace ui {

struct Coordinate {
  double latitude = 0;
  double longitude = 0;
  bool operator==(const Coordinate &) const = default;
  bool isValid() const;  // within ±90 / ±180
};

struct CoordinateSpan {
  double latitudeDelta = 0;
  double longitudeDelta = 0;
  bool operator==(const CoordinateSpan &) const = default;
};

struct CoordinateRegion {
  Coordinate center;
  CoordinateSpan span;
  bool operator==(const CoordinateRegion &) const = default;
  // A region `meters` across each way around a centre.
  static CoordinateRegion around(Coordinate center, double latitudeMeters, double longitudeMeters);
};

// What the camera shows: a region, or (automatic) everything the content holds.
struct MapCameraPosition {
  std::optional<CoordinateRegion> region;
  static MapCameraPosition automatic() { return {}; }
  static MapCameraPosition fromRegion(CoordinateRegion r) { return {r}; }
  bool operator==(const MapCameraPosition &) const = default;
};

class MapContent {
 public:
  enum class Kind { marker, userLocation, circle, polyline };

  static MapContent marker(QString label, Coordinate at);
  // The user's position as a dot; nothing when there is no position.
  static MapContent userLocation(std::optional<Coordinate> at);
  static MapContent circle(Coordinate center, double radiusMeters);
  static MapContent polyline(std::vector<Coordinate> coordinates);

  MapContent tint(const Color &color) const;
  MapContent tag(AnyHashable value) const;
  MapContent foregroundStyle(const ShapeStyle &fill) const;
  MapContent stroke(const ShapeStyle &style, double lineWidth = 1) const;

  Kind kind = Kind::marker;
  QString label;
  std::vector<Coordinate> coordinates;  // one for markers and circles
  double radius = 0;
  std::optional<Color> tintColor;
  AnyHashable tagValue;
  std::optional<ShapeStyle> fill;
  std::optional<ShapeStyle> strokeStyle;
  double lineWidth = 1;
};

namespace map {
// Web Mercator fitted to a view: the region's span fits in both directions.
class Projection {
 public:
  Projection(const CoordinateRegion &region, QSizeF size);
  QPointF point(Coordinate c) const;
  Coordinate coordinate(QPointF p) const;
  double pointsPerMeter() const;
  const CoordinateRegion &region() const { return region_; }

 private:
  CoordinateRegion region_;
  QSizeF size_;
  double scale_ = 1;  // points per radian of longitude
  double cx_ = 0, cy_ = 0;
};
// The region showing all content (a world view when there is none).
CoordinateRegion fittingRegion(const std::vector<MapContent> &content);
}  // namespace map

class Map : public Component<Map> {
 public:
  explicit Map(std::vector<MapContent> content);
  Map(Binding<MapCameraPosition> position, std::vector<MapContent> content);

  Map mapSelection(Binding<std::optional<AnyHashable>> selection) const;
  // A tap on the ground, as a coordinate (markers take their own taps).
  Map onMapTap(std::function<void(Coordinate)> action) const;
  // A press held on the ground for `minimumDuration` seconds without moving more
  // than `maximumDistance` points: the action gets the coordinate where the
  // press began. Panning runs alongside, so a press that moves only pans.
  Map onLongPressAt(std::function<void(Coordinate)> action, double minimumDuration = 0.5,
                    double maximumDistance = 10) const;
  // Dragging pans and the wheel zooms (both on by default); off keeps the camera still.
  Map interactionsDisabled(bool disabled = true) const;

  View body() const;

 private:
  std::vector<MapContent> content_;
  std::optional<Binding<MapCameraPosition>> position_;
  std::optional<Binding<std::optional<AnyHashable>>> selection_;
  std::function<void(Coordinate)> onTap_;
  std::function<void(Coordinate)> onLongPress_;
  double longPressDuration_ = 0.5;
  double longPressDistance_ = 10;
  bool interactive_ = true;
};

}  // namespace ui
