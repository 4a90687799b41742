/*
 * Draws a map in Web Mercator without tiles: a ground colour, a grid of latitude and longitude,
 * circles and routes, with markers and the user's dot as child views on top. Map::body picks the
 * camera region from the position binding, or fits it to the content, and hands it to a MapPlot
 * primitive. Gestures and the wheel never change the plot itself; they write a new region to the
 * binding, and the next body shows it. Layout stores the region and size it used in a Shared
 * object, which the gesture closures read to turn points into coordinates.
 */
#include "platform/ui/Map.h"

#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Builder.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Node.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace map_detail {

constexpr double kEarthRadius = 6371008.8;  // metres, the mean radius
// At this latitude the Mercator y equals pi, which makes the projected world a square. Latitudes
// are clamped to it because y grows without bound towards the poles.
constexpr double kMaxLatitude = 85.05112878;

double rad(double deg) { return deg * M_PI / 180; }
double deg(double r) { return r * 180 / M_PI; }
double mercator(double latitude) {
  const double l = rad(std::clamp(latitude, -kMaxLatitude, kMaxLatitude));
  return std::log(std::tan(M_PI / 4 + l / 2));
}
// Undoes mercator() for any y, so a point far above the world's edge gives a latitude between
// 85.05 and 90, never beyond the pole.
double inverseMercator(double y) { return deg(2 * std::atan(std::exp(y)) - M_PI / 2); }

// A point `meters` away from `from` along a bearing (radians from north), on the sphere.
Coordinate destination(Coordinate from, double meters, double bearing) {
  const double d = meters / kEarthRadius, p = rad(from.latitude), l = rad(from.longitude);
  const double lat = std::asin(std::sin(p) * std::cos(d) + std::cos(p) * std::sin(d) * std::cos(bearing));
  // The longitude is not wrapped: going east from 179.9 can give more than 180. Neighbouring
  // points of a circle therefore stay next to each other when projected.
  const double lon =
      l + std::atan2(std::sin(bearing) * std::sin(d) * std::cos(p), std::cos(d) - std::sin(p) * std::sin(lat));
  return {deg(lat), deg(lon)};
}

}  // namespace map_detail

bool Coordinate::isValid() const {
  // The limits themselves are valid. fittingRegion relies on this check to keep NaN and
  // out-of-range points out of its bounds.
  return std::isfinite(latitude) && std::isfinite(longitude) && std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

CoordinateRegion CoordinateRegion::around(Coordinate center, double latitudeMeters, double longitudeMeters) {
  using namespace map_detail;  // NOLINT: function scope
  // Arc length over radius gives the angle: 1000 m is about 0.009 degrees of latitude. A degree of
  // longitude shrinks with the cosine of the latitude, so at 60 degrees the same distance needs
  // about 0.018. The floor of 1e-6 avoids dividing by zero at a pole.
  const double latDelta = deg(latitudeMeters / kEarthRadius);
  const double lonDelta = deg(longitudeMeters / (kEarthRadius * std::max(1e-6, std::cos(rad(center.latitude)))));
  return {center, {latDelta, lonDelta}};
}

MapContent MapContent::marker(QString label, Coordinate at) {
  MapContent c;
  c.kind = Kind::marker;
  c.label = std::move(label);
  c.coordinates = {at};
  return c;
}
// Without a position the coordinates stay empty, and both build and layout skip the item, so no
// dot appears until one is known.
MapContent MapContent::userLocation(std::optional<Coordinate> at) {
  MapContent c;
  c.kind = Kind::userLocation;
  if (at) c.coordinates = {*at};
  return c;
}
MapContent MapContent::circle(Coordinate center, double radiusMeters) {
  MapContent c;
  c.kind = Kind::circle;
  c.coordinates = {center};
  c.radius = radiusMeters;
  return c;
}
MapContent MapContent::polyline(std::vector<Coordinate> coordinates) {
  MapContent c;
  c.kind = Kind::polyline;
  c.coordinates = std::move(coordinates);
  return c;
}
// Like the other modifiers, this returns a changed copy. Only markers use the tint; circles and
// polylines take their colours from the fill and stroke styles.
MapContent MapContent::tint(const Color &color) const {
  MapContent c = *this;
  c.tintColor = color;
  return c;
}
MapContent MapContent::tag(AnyHashable value) const {
  MapContent c = *this;
  c.tagValue = std::move(value);
  return c;
}
MapContent MapContent::foregroundStyle(const ShapeStyle &style) const {
  MapContent c = *this;
  c.fill = style;
  return c;
}
// A circle has no outline unless this is called, while a polyline without it is drawn in blue.
MapContent MapContent::stroke(const ShapeStyle &style, double width) const {
  MapContent c = *this;
  c.strokeStyle = style;
  c.lineWidth = width;
  return c;
}

namespace map {

Projection::Projection(const CoordinateRegion &region, QSizeF size) : region_(region), size_(size) {
  using namespace map_detail;  // NOLINT: function scope
  cx_ = rad(region.center.longitude);
  cy_ = mercator(region.center.latitude);
  // The lower bounds here and on spanY keep a region with no extent from causing a division by
  // zero.
  const double spanX = rad(std::max(region.span.longitudeDelta, 1e-9));
  // North of the centre a degree is taller than south of it: the taller half sets the fit.
  const double north = mercator(region.center.latitude + region.span.latitudeDelta / 2) - cy_;
  const double south = cy_ - mercator(region.center.latitude - region.span.latitudeDelta / 2);
  const double spanY = std::max(2 * std::max(north, south), 1e-9);
  // One scale, in points per Mercator radian, serves both axes. Taking the smaller shows the whole
  // region and some extra along the other axis. The full 360 by 170 degrees in a 360 by 360 view
  // gives about 57.3 across and 57.5 down, so the width decides.
  scale_ = std::min(size.width() / spanX, size.height() / spanY);
  // A view with no area gives a scale of 0, which coordinate() would divide by. The negated test
  // also catches NaN.
  if (!(scale_ > 0)) scale_ = 1;
}

QPointF Projection::point(Coordinate c) const {
  using namespace map_detail;  // NOLINT: function scope
  // Mercator y grows northwards and view y downwards, hence the minus sign. The region's centre
  // lands in the middle of the view.
  return {size_.width() / 2 + (rad(c.longitude) - cx_) * scale_, size_.height() / 2 - (mercator(c.latitude) - cy_) * scale_};
}

Coordinate Projection::coordinate(QPointF p) const {
  using namespace map_detail;  // NOLINT: function scope
  return {inverseMercator(cy_ - (p.y() - size_.height() / 2) / scale_), deg(cx_ + (p.x() - size_.width() / 2) / scale_)};
}

double Projection::pointsPerMeter() const {
  using namespace map_detail;  // NOLINT: function scope
  // Mercator stretches distances by one over the cosine of the latitude, so a metre at 60 degrees
  // covers twice the points it does at the equator. The value is exact only at the centre's
  // latitude.
  return scale_ / (kEarthRadius * std::max(1e-6, std::cos(rad(region_.center.latitude))));
}

CoordinateRegion fittingRegion(const std::vector<MapContent> &content) {
  // The bounds start inside out, so the first valid point sets all four. If south is still above
  // north at the end, nothing valid was found and the whole world is shown.
  double south = 90, north = -90, west = 180, east = -180;
  auto add = [&](Coordinate c) {
    if (!c.isValid()) return;
    south = std::min(south, c.latitude), north = std::max(north, c.latitude);
    west = std::min(west, c.longitude), east = std::max(east, c.longitude);
  };
  for (auto &c : content) {
    if (c.kind == MapContent::Kind::circle && !c.coordinates.empty()) {
      // A circle counts by its northern, eastern, southern and western points, so the fit takes in
      // its extent and not just its centre.
      for (double b : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2}) add(map_detail::destination(c.coordinates[0], c.radius, b));
    }
    for (auto &p : c.coordinates) add(p);
  }
  if (south > north) return {{0, 0}, {170, 360}};
  // A margin around the content, and at least a neighbourhood's size.
  const double lat = std::max((north - south) * 1.3, 0.01), lon = std::max((east - west) * 1.3, 0.01);
  return {{(south + north) / 2, (west + east) / 2}, {lat, lon}};
}

}  // namespace map

namespace map_detail {

Color ground() { return Color::dynamic({0.945, 0.933, 0.906, 1}, {0.16, 0.17, 0.18, 1}); }
Color graticule() { return Color::dynamic({0.82, 0.80, 0.76, 1}, {0.27, 0.28, 0.30, 1}); }

double gridStep(double span) {
  // Steps are tried from small to large and the first that cuts the span into at most eight parts
  // wins: a span of 10 degrees rejects 1 and takes 2. Spans above 240 fall through to 45, which
  // gives eight parts for the full 360.
  for (double s : {0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0}) {
    if (span / s <= 8) return s;
  }
  return 45;
}

// A round pin with a pointed tip and the label beneath. The tip ends exactly balloon() + kTip
// below the top of the view, and MapPlot::placeChildren uses that sum to stand it on the
// coordinate, so a change to the pin's height or the stack's order must be made in both places.
struct MarkerView : Component<MarkerView> {
  QString label;
  Color tint;
  bool selected = false;
  std::function<void()> onTap;
  static constexpr double kTip = 6;
  static double balloon(bool selected) { return selected ? 34 : 26; }

  View body() const {
    const double d = balloon(selected);
    const Path tip = [] {
      Path p;
      p.move({0, 0});
      p.addLine({kTip * 1.4, 0});
      p.addLine({kTip * 0.7, kTip});
      p.closeSubpath();
      return p;
    }();
    View pin = VStack(HorizontalAlignment::center(), 0.0,
                      {ZStack({Circle().fill(tint), Circle().fill(Color::white()).frame(d * 0.32, d * 0.32)})
                           .frame(d, d)
                           .shadow(Color::black().opacity(0.25), 2, 0, 1),
                       PathShape(tip).fill(tint).frame(kTip * 1.4, kTip)});
    return VStack(HorizontalAlignment::center(), 1.0,
                  {pin, Text(label).font(Font::caption2()).fontWeight(Font::Weight::semibold).lineLimit(1)})
        .contentShape(Rectangle())
        .onTapGesture(onTap)
        .accessibilityElement(AccessibilityChildren::ignore)
        .accessibilityLabel(label)
        .accessibilityAddTraits(selected ? AccessibilityTrait::button | AccessibilityTrait::selected
                                         : std::uint32_t(AccessibilityTrait::button));
  }
};

struct UserDot : Component<UserDot> {
  View body() const {
    return Circle()
        .fill(Color::blue())
        .overlay(Circle().stroke(Color::white(), 3))
        .frame(16, 16)
        .shadow(Color::black().opacity(0.3), 3, 0, 1)
        .accessibilityLabel("My Location");
  }
};

// The camera and size of the last layout. Map::body makes one for each plot and its gesture
// closures; placeChildren is the writer, and the closures only read it.
struct Shared {
  CoordinateRegion region;
  QSizeF size;
};

// The primitive behind Map. Its content and camera are fixed when it is made: build makes the
// pins, placeChildren positions them, and draw paints all that lies beneath.
class MapPlot final : public Primitive, public Component<MapPlot> {
 public:
  MapPlot(std::shared_ptr<const std::vector<MapContent>> content, CoordinateRegion region,
          std::optional<AnyHashable> selected, std::function<void(const AnyHashable &)> select,
          std::function<void(CoordinateRegion)> move, std::shared_ptr<Shared> shared)
      : content_(std::move(content)), region_(region), selected_(std::move(selected)), select_(std::move(select)),
        move_(std::move(move)), shared_(std::move(shared)) {}

  // The map has no natural size and takes whatever it is offered.
  QSizeF sizeThatFits(Node &, const ProposedSize &p) const override { return p.replacingUnspecified(); }

  void build(Builder &builder, Node &node) const override {
    Views pins;
    for (auto &c : *content_) {
      if (c.coordinates.empty()) continue;
      if (c.kind == MapContent::Kind::userLocation) pins.push_back(UserDot{});
      if (c.kind != MapContent::Kind::marker) continue;
      // A marker without a tag is never selected, even when the selection is empty too.
      const bool isSelected = selected_ && c.tagValue.hasValue() && *selected_ == c.tagValue;
      auto select = select_;
      const AnyHashable tag = c.tagValue;
      // The callback and tag are captured by value because the tap comes after build has returned.
      pins.push_back(MarkerView{{}, c.label, c.tintColor.value_or(Color::red()), isSelected, [select, tag] {
                                  if (select && tag.hasValue()) select(tag);
                                }});
    }
    builder.children(node, pins);
  }

  void placeChildren(Node &node, const ProposedSize &) const override {
    // Recorded for the gestures. An animated copy of the plot shares the same object, so its
    // layout stores the in-between camera.
    shared_->region = region_;
    shared_->size = node.frame.size();
    const map::Projection proj(region_, node.frame.size());
    size_t i = 0;
    auto kids = node.layoutChildren();
    for (auto &c : *content_) {
      // This must skip exactly the items that build skips, since children are matched to content
      // by order alone; a difference would shift every later pin onto a wrong coordinate.
      if (c.coordinates.empty() || (c.kind != MapContent::Kind::marker && c.kind != MapContent::Kind::userLocation)) continue;
      if (i >= kids.size()) break;
      Node *kid = kids[i++];
      const QSizeF s = kid->measure(ProposedSize::unspecified());
      const QPointF at = proj.point(c.coordinates[0]);
      // A marker's tip stands on its coordinate; the user's dot is centred on it.
      const double above = c.kind == MapContent::Kind::marker
                               ? MarkerView::balloon(selected_ && c.tagValue.hasValue() && *selected_ == c.tagValue) +
                                     MarkerView::kTip
                               : s.height() / 2;
      kid->place(QRectF(QPointF(at.x() - s.width() / 2, at.y() - above), s), ProposedSize::of(s));
    }
  }

  void draw(const Node &node, DisplayList &list) const override {
    platform::logOnce(QStringLiteral("map-tiles"), QStringLiteral("Map tiles are not available"));
    const QSizeF size = node.frame.size();
    const map::Projection proj(region_, size);
    GraphicsContext g(list, node.env, size);
    // Circles and routes beyond the camera's view stay inside the map.
    g.clip(Path(QRectF(QPointF(0, 0), size)));
    g.fill(Path(QRectF(QPointF(0, 0), size)), ground());
    // Lines of latitude and longitude, so panning and zooming can be seen.
    const Coordinate nw = proj.coordinate({0, 0}), se = proj.coordinate({size.width(), size.height()});
    const double step = gridStep(std::max(se.longitude - nw.longitude, nw.latitude - se.latitude));
    Path grid;
    // Lines start at the first multiple of the step inside the view, so they stay fixed to the
    // ground while panning. With a western edge of -3.2 and a step of 2, the first line is at -2.
    for (double lon = std::ceil(nw.longitude / step) * step; lon <= se.longitude; lon += step) {
      const double x = proj.point({0, lon}).x();
      grid.move({x, 0});
      grid.addLine({x, size.height()});
    }
    for (double lat = std::ceil(se.latitude / step) * step; lat <= nw.latitude; lat += step) {
      const double y = proj.point({lat, 0}).y();
      grid.move({0, y});
      grid.addLine({size.width(), y});
    }
    g.stroke(grid, graticule(), 0.5);
    // Overlays are painted in content order, so later ones cover earlier ones.
    for (auto &c : *content_) {
      if (c.kind == MapContent::Kind::circle && !c.coordinates.empty() && c.radius > 0) {
        Path ring;
        for (int k = 0; k <= 72; ++k) {
          // The ring is traced on the sphere in steps of 5 degrees, not drawn as a flat circle, so
          // its size on screen follows the projection's stretch at its latitude.
          const QPointF p = proj.point(destination(c.coordinates[0], c.radius, 2 * M_PI * k / 72));
          k == 0 ? ring.move(p) : ring.addLine(p);
        }
        ring.closeSubpath();
        g.fill(ring, c.fill.value_or(ShapeStyle(Color::blue().opacity(0.15))));
        if (c.strokeStyle) g.stroke(ring, *c.strokeStyle, c.lineWidth);
      } else if (c.kind == MapContent::Kind::polyline && c.coordinates.size() > 1) {
        Path line;
        for (size_t k = 0; k < c.coordinates.size(); ++k) {
          const QPointF p = proj.point(c.coordinates[k]);
          k == 0 ? line.move(p) : line.addLine(p);
        }
        StrokeStyle s;
        s.lineWidth = c.lineWidth;
        s.cap = LineCap::round;
        s.join = LineJoin::round;
        g.stroke(line, c.strokeStyle.value_or(ShapeStyle(Color::blue())), s);
      }
    }
  }

  bool containsPoint(const Node &node, QPointF p) const override { return node.bounds().contains(p); }

  bool wheel(Node &node, QPointF delta, bool) const override {
    // Without a move callback, or with purely sideways scrolling, the event is reported as not
    // handled.
    if (!move_ || delta.y() == 0) return false;
    // Zoom about the centre: a notch of the wheel halves or doubles the span slowly.
    const double f = std::clamp(std::exp(-delta.y() / 240.0), 0.2, 5.0);
    CoordinateRegion r = region_;
    r.span.latitudeDelta = std::clamp(r.span.latitudeDelta * f, 1e-4, 170.0);
    r.span.longitudeDelta = std::clamp(r.span.longitudeDelta * f, 1e-4, 360.0);
    (void)node;
    move_(r);
    return true;
  }

  // The camera moves smoothly under an animation.
  void animatableData(std::vector<double> &out) const override {
    // The order of these four values must match the one withAnimatableData reads.
    out.insert(out.end(), {region_.center.latitude, region_.center.longitude, region_.span.latitudeDelta,
                           region_.span.longitudeDelta});
  }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    // Only the region differs in the copy; content, callbacks and the Shared object are the same
    // ones.
    auto copy = std::make_shared<MapPlot>(*this);
    copy->region_ = {{v[0], v[1]}, {v[2], v[3]}};
    return copy;
  }
  QString debugName() const override { return QStringLiteral("Map"); }

 private:
  std::shared_ptr<const std::vector<MapContent>> content_;
  CoordinateRegion region_;
  std::optional<AnyHashable> selected_;
  std::function<void(const AnyHashable &)> select_;
  std::function<void(CoordinateRegion)> move_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace map_detail

Map::Map(std::vector<MapContent> content) : content_(std::move(content)) {}
Map::Map(Binding<MapCameraPosition> position, std::vector<MapContent> content)
    : content_(std::move(content)), position_(std::move(position)) {}

Map Map::mapSelection(Binding<std::optional<AnyHashable>> selection) const {
  Map m = *this;
  m.selection_ = std::move(selection);
  return m;
}
Map Map::onMapTap(std::function<void(Coordinate)> action) const {
  Map m = *this;
  m.onTap_ = std::move(action);
  return m;
}
Map Map::onLongPressAt(std::function<void(Coordinate)> action, double minimumDuration, double maximumDistance) const {
  Map m = *this;
  m.onLongPress_ = std::move(action);
  m.longPressDuration_ = minimumDuration;
  m.longPressDistance_ = maximumDistance;
  return m;
}
Map Map::interactionsDisabled(bool disabled) const {
  Map m = *this;
  m.interactive_ = !disabled;
  return m;
}

View Map::body() const {
  auto content = std::make_shared<const std::vector<MapContent>>(content_);
  const MapCameraPosition camera = position_ ? position_->get() : MapCameraPosition::automatic();
  // A camera without a region follows the content. Once the user pans or zooms, the binding holds
  // a fixed region and the automatic fit ends.
  const CoordinateRegion region = camera.region.value_or(map::fittingRegion(content_));
  std::optional<AnyHashable> selected = selection_ ? selection_->get() : std::nullopt;
  std::function<void(const AnyHashable &)> select;
  if (selection_) select = [sel = *selection_](const AnyHashable &v) { sel.set(v); };
  std::function<void(CoordinateRegion)> move;
  // Left empty without a position binding or with interactions disabled. That turns off both wheel
  // zoom and panning, while taps and long presses still work.
  if (position_ && interactive_) move = [pos = *position_](CoordinateRegion r) { pos.set(MapCameraPosition::fromRegion(r)); };
  auto shared = std::make_shared<map_detail::Shared>();
  View plot = map_detail::MapPlot(content, region, selected, select, move, shared);
  auto sel = selection_;
  auto tap = onTap_;
  plot = plot.onTapGestureAt(1, [sel, tap, shared](QPointF p) {
    // A tap on the plot clears the selection first and then reports the place. The binding is
    // written only when something is selected.
    if (sel && sel->get()) sel->set(std::nullopt);
    if (tap) tap(map::Projection(shared->region, shared->size).coordinate(p));
  });
  if (onLongPress_) {
    // Where the press began, converted with the camera of that moment.
    auto pressStart = std::make_shared<std::optional<Coordinate>>();
    auto held = onLongPress_;
    plot = plot.simultaneousGesture(DragGesture(0)
                                        .onChanged([shared, pressStart](const DragValue &d) {
                                          if (!*pressStart)
                                            *pressStart = map::Projection(shared->region, shared->size)
                                                              .coordinate(d.startLocation);
                                        })
                                        .onEnded([pressStart](const DragValue &) { pressStart->reset(); }))
               .simultaneousGesture(LongPressGesture(longPressDuration_, longPressDistance_).onEnded([pressStart, held] {
                 if (*pressStart) held(**pressStart);
               }));
  }
  if (!move) return plot;
  // Panning keeps the ground under the pointer: the camera moves against the drag.
  auto start = std::make_shared<std::optional<CoordinateRegion>>();
  // The drag needs 4 points of movement before it pans, which leaves room for a slightly unsteady
  // tap.
  return plot.gesture(DragGesture(4)
                          .onChanged([shared, start, move](const DragValue &d) {
                            // The translation counts from the start of the drag, so it is applied
                            // to the region held then. Adding it to the current region would count
                            // earlier movement again.
                            if (!*start) *start = shared->region;
                            const map::Projection proj(**start, shared->size);
                            const QPointF middle(shared->size.width() / 2, shared->size.height() / 2);
                            CoordinateRegion r = **start;
                            // Dragging 50 points to the right in a view 400 wide makes the ground
                            // at x 150 the new centre, so the camera moves west. The span stays as
                            // it was.
                            r.center = proj.coordinate(middle - d.translation);
                            move(r);
                          })
                          .onEnded([start](const DragValue &) { start->reset(); }));
}

}  // namespace ui
