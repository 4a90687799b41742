// Value types of layout: proposals, edges, insets, alignments, unit points and
// angles. Coordinates are logical points (device-independent pixels), y down.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace ui {

inline constexpr double infinity = std::numeric_limits<double>::infinity();

enum class Axis : std::uint8_t { horizontal, vertical };

// A set of axes.
struct Axes {
  // Both start false, so a default Axes contains no axis.
  bool horizontal = false;
  bool vertical = false;
  static constexpr Axes both() { return {true, true}; }
  static constexpr Axes only(Axis a) { return a == Axis::horizontal ? Axes{true, false} : Axes{false, true}; }
  constexpr bool contains(Axis a) const { return a == Axis::horizontal ? horizontal : vertical; }
};
inline constexpr Axes horizontalAxis{true, false};
inline constexpr Axes verticalAxis{false, true};

// The order matters: an enumerator's position is its bit number in Edges, so top is 1, leading 2,
// bottom 4 and trailing 8. The combined sets below have these values written in.
enum class Edge : std::uint8_t { top, leading, bottom, trailing };

// A set of edges, as bits.
struct Edges {
  std::uint8_t bits = 0;
  static constexpr Edges none() { return {0}; }
  static constexpr Edges all() { return {15}; }
  // Leading (2) and trailing (8), the edges whose insets take up width.
  static constexpr Edges horizontal() { return {2 | 8}; }
  static constexpr Edges vertical() { return {1 | 4}; }
  // Shifts by the enumerator's position: bottom gives 1 << 2 = 4.
  static constexpr Edges of(Edge e) { return {std::uint8_t(1u << unsigned(e))}; }
  constexpr bool contains(Edge e) const { return bits & (1u << unsigned(e)); }
  constexpr Edges operator|(Edges o) const { return {std::uint8_t(bits | o.bits)}; }
  constexpr bool empty() const { return bits == 0; }
  constexpr bool operator==(const Edges &) const = default;
};
// Joins two plain edges: top | leading gives bits 3. A third must be wrapped in Edges::of first,
// since Edge does not convert to Edges.
inline constexpr Edges operator|(Edge a, Edge b) { return Edges::of(a) | Edges::of(b); }

struct EdgeInsets {
  double top = 0, leading = 0, bottom = 0, trailing = 0;
  constexpr EdgeInsets() = default;
  // The arguments run top, leading, bottom, trailing, in the same order as Edge.
  constexpr EdgeInsets(double t, double l, double b, double r) : top(t), leading(l), bottom(b), trailing(r) {}
  static constexpr EdgeInsets all(double v) { return {v, v, v, v}; }
  // The edges not chosen get 0: on(Edges::horizontal(), 8) gives {0, 8, 0, 8}.
  static constexpr EdgeInsets on(Edges edges, double v) {
    return {edges.contains(Edge::top) ? v : 0, edges.contains(Edge::leading) ? v : 0,
            edges.contains(Edge::bottom) ? v : 0, edges.contains(Edge::trailing) ? v : 0};
  }
  // The total width taken by both sides, not the inset of one side.
  constexpr double horizontal() const { return leading + trailing; }
  constexpr double vertical() const { return top + bottom; }
  // Returns a reference so that one edge can be written through it. Whatever is not top, leading
  // or bottom falls through to trailing.
  constexpr double &operator[](Edge e) {
    return e == Edge::top ? top : e == Edge::leading ? leading : e == Edge::bottom ? bottom : trailing;
  }
  constexpr double operator[](Edge e) const {
    return e == Edge::top ? top : e == Edge::leading ? leading : e == Edge::bottom ? bottom : trailing;
  }
  constexpr bool operator==(const EdgeInsets &) const = default;
};

// What a parent offers a child along each axis: a length, infinity (as much as
// it likes), or nothing (its ideal size).
struct ProposedSize {
  // Empty is not the same as 0: empty leaves the length open, while 0 offers no room at all.
  std::optional<double> width;
  std::optional<double> height;
  static ProposedSize unspecified() { return {}; }
  static ProposedSize zero() { return {0.0, 0.0}; }
  static ProposedSize infinite() { return {infinity, infinity}; }
  static ProposedSize of(QSizeF s) { return {s.width(), s.height()}; }
  std::optional<double> along(Axis a) const { return a == Axis::horizontal ? width : height; }
  // Passing nullopt makes the axis unspecified again; the other axis is untouched.
  void set(Axis a, std::optional<double> v) { (a == Axis::horizontal ? width : height) = v; }
  // Unspecified axes take the given fallback (the original's default is 10).
  QSizeF replacingUnspecified(QSizeF fallback = {10, 10}) const {
    // The axes are filled in separately: a width of 50 with no height becomes 50 by 10 under the
    // default fallback.
    return {width.value_or(fallback.width()), height.value_or(fallback.height())};
  }
  bool operator==(const ProposedSize &) const = default;
};

// A point in a unit square: (0,0) is top-leading, (1,1) bottom-trailing.
struct UnitPoint {
  // Starts at the center. Nothing clamps the values, so a point may lie outside the square.
  double x = 0.5, y = 0.5;
  static constexpr UnitPoint zero() { return {0, 0}; }
  static constexpr UnitPoint center() { return {0.5, 0.5}; }
  static constexpr UnitPoint top() { return {0.5, 0}; }
  static constexpr UnitPoint bottom() { return {0.5, 1}; }
  static constexpr UnitPoint leading() { return {0, 0.5}; }
  static constexpr UnitPoint trailing() { return {1, 0.5}; }
  static constexpr UnitPoint topLeading() { return {0, 0}; }
  static constexpr UnitPoint topTrailing() { return {1, 0}; }
  static constexpr UnitPoint bottomLeading() { return {0, 1}; }
  static constexpr UnitPoint bottomTrailing() { return {1, 1}; }
  // Includes the rectangle's origin: bottomTrailing() in a 100 by 40 rectangle at (10, 20) gives
  // (110, 60).
  QPointF in(const QRectF &r) const { return {r.x() + x * r.width(), r.y() + y * r.height()}; }
  // Measures from (0, 0), so the result is relative to whatever has this size.
  QPointF in(QSizeF s) const { return {x * s.width(), y * s.height()}; }
  constexpr bool operator==(const UnitPoint &) const = default;
};

// Held in radians however it was made. The static degrees(d) builds an angle, and the member
// degrees() converts it back. Angles are not wrapped to one turn, so 405 degrees stays 405 and is
// unequal to 45.
struct Angle {
  double radians = 0;
  static constexpr Angle degrees(double d) { return {d * 3.14159265358979323846 / 180.0}; }
  static constexpr Angle ofRadians(double r) { return {r}; }
  constexpr double degrees() const { return radians * 180.0 / 3.14159265358979323846; }
  constexpr Angle operator+(Angle o) const { return {radians + o.radians}; }
  constexpr Angle operator-(Angle o) const { return {radians - o.radians}; }
  constexpr Angle operator-() const { return {-radians}; }
  constexpr bool operator==(const Angle &) const = default;
};

// Alignment guides. Built-in ones have fixed ids; custom ones take a default
// fraction of the view's length for views that do not set them explicitly.
struct HorizontalAlignment {
  // 1 is center, so a default-constructed alignment centers. The built-in ids are 0 to 2, and
  // custom ones start at 100.
  int id = 1;
  static constexpr HorizontalAlignment leading() { return {0}; }
  static constexpr HorizontalAlignment center() { return {1}; }
  static constexpr HorizontalAlignment trailing() { return {2}; }
  // A call registers a new id even for a fraction used before, so two results for 0.5 are unequal.
  // Make the alignment once and reuse it.
  static HorizontalAlignment custom(double defaultFraction);
  // The position used when a view sets no guide: a width of 100 gives 0, 50 and 100 for leading,
  // center and trailing.
  double defaultValue(double width) const;
  constexpr bool operator==(const HorizontalAlignment &) const = default;
};
// A type of its own, so it cannot be mixed up with a horizontal guide although the built-in
// numbers overlap. Custom ids come from the same counter as the horizontal ones.
struct VerticalAlignment {
  int id = 1;
  static constexpr VerticalAlignment top() { return {0}; }
  static constexpr VerticalAlignment center() { return {1}; }
  static constexpr VerticalAlignment bottom() { return {2}; }
  static constexpr VerticalAlignment firstTextBaseline() { return {3}; }
  static constexpr VerticalAlignment lastTextBaseline() { return {4}; }
  static VerticalAlignment custom(double defaultFraction);
  double defaultValue(double height) const;
  // Tells baselines apart by id, because their default value is the full height, the same as
  // bottom.
  constexpr bool isBaseline() const { return id == 3 || id == 4; }
  constexpr bool operator==(const VerticalAlignment &) const = default;
};

// One guide per axis. The names with a single edge center the other axis, so leading() is centered
// vertically and top() horizontally; a default Alignment is centered on both.
struct Alignment {
  HorizontalAlignment horizontal;
  VerticalAlignment vertical;
  static constexpr Alignment center() { return {HorizontalAlignment::center(), VerticalAlignment::center()}; }
  static constexpr Alignment leading() { return {HorizontalAlignment::leading(), VerticalAlignment::center()}; }
  static constexpr Alignment trailing() { return {HorizontalAlignment::trailing(), VerticalAlignment::center()}; }
  static constexpr Alignment top() { return {HorizontalAlignment::center(), VerticalAlignment::top()}; }
  static constexpr Alignment bottom() { return {HorizontalAlignment::center(), VerticalAlignment::bottom()}; }
  static constexpr Alignment topLeading() { return {HorizontalAlignment::leading(), VerticalAlignment::top()}; }
  static constexpr Alignment topTrailing() { return {HorizontalAlignment::trailing(), VerticalAlignment::top()}; }
  static constexpr Alignment bottomLeading() { return {HorizontalAlignment::leading(), VerticalAlignment::bottom()}; }
  static constexpr Alignment bottomTrailing() {
    return {HorizontalAlignment::trailing(), VerticalAlignment::bottom()};
  }
  constexpr bool operator==(const Alignment &) const = default;
};

enum class ContentMode : std::uint8_t { fit, fill };

// Where geometry is measured from: the window, the view itself, or a named ancestor.
struct CoordinateSpace {
  enum class Kind { global, local, named } kind = Kind::global;
  // Filled by named(); the other two factories leave it empty.
  QString name;
  static CoordinateSpace global() { return {Kind::global, {}}; }
  static CoordinateSpace local() { return {Kind::local, {}}; }
  static CoordinateSpace named(const QString &n) { return {Kind::named, n}; }
};

// False for NaN as well as for infinity, so an unlimited proposal can be told from a real length
// before it is used in arithmetic.
inline bool isFiniteLength(double v) { return std::isfinite(v); }

}  // namespace ui
