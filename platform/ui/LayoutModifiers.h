// Layout modifiers: padding, frames, fixed size, aspect ratio, offset and
// position, overlays and backgrounds, safe areas and alignment guides.
#pragma once

#include "platform/ui/Geometry.h"

#include <QString>

#include <functional>
#include <type_traits>
#include <optional>

namespace ui {

class View;
class Node;
class Color;
class ShapeStyle;
class AnyShape;
class LinearGradient;
class RadialGradient;
class AngularGradient;

namespace detail {
// Colours, gradients and styles fill a background; anything else is a view.
template <class V>
struct IsStyleLike : std::false_type {};
template <>
struct IsStyleLike<Color> : std::true_type {};
template <>
struct IsStyleLike<ShapeStyle> : std::true_type {};
template <>
struct IsStyleLike<LinearGradient> : std::true_type {};
template <>
struct IsStyleLike<RadialGradient> : std::true_type {};
template <>
struct IsStyleLike<AngularGradient> : std::true_type {};
}  // namespace detail

// The size of a view and its alignment guides, as .alignmentGuide sees them.
struct ViewDimensions {
  double width = 0, height = 0;
  const Node *node = nullptr;
  size_t guideLimit = size_t(-1);  // guides set before this one
  double operator[](HorizontalAlignment a) const;
  double operator[](VerticalAlignment a) const;
};

// Arguments of the flexible frame; unset fields leave that limit open.
struct FrameLimits {
  // Each member has an initialiser, so a designated initialiser naming only
  // some of them draws no -Wmissing-field-initializers warning.
  std::optional<double> minWidth{}, idealWidth{}, maxWidth{};
  std::optional<double> minHeight{}, idealHeight{}, maxHeight{};
  Alignment alignment = Alignment::center();
};

namespace detail {
View makePadding(View content, EdgeInsets insets);
View makeFrame(View content, std::optional<double> width, std::optional<double> height, Alignment alignment);
View makeFlexFrame(View content, const FrameLimits &limits);
View makeFixedSize(View content, bool horizontal, bool vertical);
View makeAspectRatio(View content, std::optional<double> ratio, ContentMode mode);
View makeOffset(View content, QPointF offset);
View makePosition(View content, QPointF position);
View makeOverlay(View content, View overlay, Alignment alignment, bool background);
// A style filling the content's frame (reaching under bars), or a shape of it.
View makeStyleLayer(View content, const ShapeStyle &style, const AnyShape *shape, bool background);
View makeIgnoresSafeArea(View content, Edges edges);
View makeSafeAreaInset(View content, Edge edge, std::optional<double> spacing, View inset,
                       double alignmentFraction);
View makeSafeAreaPadding(View content, EdgeInsets insets);
View makeAlignmentGuideH(View content, HorizontalAlignment a, std::function<double(const ViewDimensions &)> f);
View makeAlignmentGuideV(View content, VerticalAlignment a, std::function<double(const ViewDimensions &)> f);
View makeContainerRelativeFrame(View content, Axes axes, Alignment alignment,
                                std::function<double(double, Axis)> length);
View makeCoordinateSpace(View content, QString name);
}  // namespace detail

template <class Self>
class LayoutModifiers {
 public:
  // The platform's default padding is 16 on macOS.
  View padding(double length = 16) const;
  View padding(Edges edges, double length = 16) const;
  View padding(Edge edge, double length = 16) const;
  View padding(EdgeInsets insets) const;

  // Fixed frame: unset dimensions take the child's size.
  View frame(std::optional<double> width, std::optional<double> height,
             Alignment alignment = Alignment::center()) const;
  View frame(const FrameLimits &limits) const;
  // Shorthand for the common flexible frames.
  View frameMaxWidth(double maxWidth = infinity, Alignment alignment = Alignment::center()) const;
  View frameMaxHeight(double maxHeight = infinity, Alignment alignment = Alignment::center()) const;
  View frameMax(Alignment alignment = Alignment::center()) const;

  View fixedSize(bool horizontal = true, bool vertical = true) const;
  View aspectRatio(std::optional<double> ratio = std::nullopt, ContentMode mode = ContentMode::fit) const;
  View scaledToFit() const;
  View scaledToFill() const;

  View offset(double x, double y) const;
  View offset(QPointF p) const;
  View position(double x, double y) const;

  // Secondary views take the primary view's size and sit aligned in it. A
  // colour, gradient or style given here fills the frame and reaches under
  // bars, as the original's style backgrounds do.
  template <class V>
  View overlay(const V &overlay, Alignment alignment = Alignment::center()) const;
  template <class V>
  View background(const V &background, Alignment alignment = Alignment::center()) const;
  // A style filling a shape behind (or over) the view.
  View background(const ShapeStyle &style, const AnyShape &shape) const;
  View overlay(const ShapeStyle &style, const AnyShape &shape) const;

  View ignoresSafeArea(Edges edges = Edges::all()) const;
  View safeAreaInset(Edge edge, View inset, std::optional<double> spacing = std::nullopt) const;
  View safeAreaPadding(EdgeInsets insets) const;

  View alignmentGuide(HorizontalAlignment a, std::function<double(const ViewDimensions &)> f) const;
  View alignmentGuide(VerticalAlignment a, std::function<double(const ViewDimensions &)> f) const;

  // Sizes the view from its container (the enclosing scroll view or window).
  View containerRelativeFrame(Axes axes, Alignment alignment = Alignment::center()) const;
  View containerRelativeFrame(Axes axes, int count, int span, double spacing,
                              Alignment alignment = Alignment::center()) const;
  // Names this view's coordinate space for GeometryProxy::frame and gestures.
  View coordinateSpace(const QString &name) const;

 private:
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
