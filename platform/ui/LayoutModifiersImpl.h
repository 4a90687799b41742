// Inline definitions of LayoutModifiers (included by View.h once View is complete).
#pragma once

namespace ui {

template <class Self>
View LayoutModifiers<Self>::padding(double length) const {
  return detail::makePadding(View(self_()), EdgeInsets::all(length));
}
template <class Self>
View LayoutModifiers<Self>::padding(Edges edges, double length) const {
  return detail::makePadding(View(self_()), EdgeInsets::on(edges, length));
}
template <class Self>
View LayoutModifiers<Self>::padding(Edge edge, double length) const {
  return detail::makePadding(View(self_()), EdgeInsets::on(Edges::of(edge), length));
}
template <class Self>
View LayoutModifiers<Self>::padding(EdgeInsets insets) const {
  return detail::makePadding(View(self_()), insets);
}
template <class Self>
View LayoutModifiers<Self>::frame(std::optional<double> width, std::optional<double> height,
                                  Alignment alignment) const {
  return detail::makeFrame(View(self_()), width, height, alignment);
}
template <class Self>
View LayoutModifiers<Self>::frame(const FrameLimits &limits) const {
  return detail::makeFlexFrame(View(self_()), limits);
}
template <class Self>
View LayoutModifiers<Self>::frameMaxWidth(double maxWidth, Alignment alignment) const {
  FrameLimits l;
  l.maxWidth = maxWidth;
  l.alignment = alignment;
  return detail::makeFlexFrame(View(self_()), l);
}
template <class Self>
View LayoutModifiers<Self>::frameMaxHeight(double maxHeight, Alignment alignment) const {
  FrameLimits l;
  l.maxHeight = maxHeight;
  l.alignment = alignment;
  return detail::makeFlexFrame(View(self_()), l);
}
template <class Self>
View LayoutModifiers<Self>::frameMax(Alignment alignment) const {
  FrameLimits l;
  l.maxWidth = infinity;
  l.maxHeight = infinity;
  l.alignment = alignment;
  return detail::makeFlexFrame(View(self_()), l);
}
template <class Self>
View LayoutModifiers<Self>::fixedSize(bool horizontal, bool vertical) const {
  return detail::makeFixedSize(View(self_()), horizontal, vertical);
}
template <class Self>
View LayoutModifiers<Self>::aspectRatio(std::optional<double> ratio, ContentMode mode) const {
  return detail::makeAspectRatio(View(self_()), ratio, mode);
}
template <class Self>
View LayoutModifiers<Self>::scaledToFit() const {
  return detail::makeAspectRatio(View(self_()), std::nullopt, ContentMode::fit);
}
template <class Self>
View LayoutModifiers<Self>::scaledToFill() const {
  return detail::makeAspectRatio(View(self_()), std::nullopt, ContentMode::fill);
}
template <class Self>
View LayoutModifiers<Self>::offset(double x, double y) const {
  return detail::makeOffset(View(self_()), QPointF(x, y));
}
template <class Self>
View LayoutModifiers<Self>::offset(QPointF p) const {
  return detail::makeOffset(View(self_()), p);
}
template <class Self>
View LayoutModifiers<Self>::position(double x, double y) const {
  return detail::makePosition(View(self_()), QPointF(x, y));
}
template <class Self>
template <class V>
View LayoutModifiers<Self>::overlay(const V &overlay, Alignment alignment) const {
  if constexpr (detail::IsStyleLike<V>::value) return detail::makeStyleLayer(View(self_()), overlay, nullptr, false);
  else return detail::makeOverlay(View(self_()), View(overlay), alignment, false);
}
template <class Self>
template <class V>
View LayoutModifiers<Self>::background(const V &background, Alignment alignment) const {
  if constexpr (detail::IsStyleLike<V>::value) return detail::makeStyleLayer(View(self_()), background, nullptr, true);
  else return detail::makeOverlay(View(self_()), View(background), alignment, true);
}
template <class Self>
View LayoutModifiers<Self>::background(const ShapeStyle &style, const AnyShape &shape) const {
  return detail::makeStyleLayer(View(self_()), style, &shape, true);
}
template <class Self>
View LayoutModifiers<Self>::overlay(const ShapeStyle &style, const AnyShape &shape) const {
  return detail::makeStyleLayer(View(self_()), style, &shape, false);
}
template <class Self>
View LayoutModifiers<Self>::ignoresSafeArea(Edges edges) const {
  return detail::makeIgnoresSafeArea(View(self_()), edges);
}
template <class Self>
View LayoutModifiers<Self>::safeAreaInset(Edge edge, View inset, std::optional<double> spacing) const {
  return detail::makeSafeAreaInset(View(self_()), edge, spacing, std::move(inset), 0.5);
}
template <class Self>
View LayoutModifiers<Self>::safeAreaPadding(EdgeInsets insets) const {
  return detail::makeSafeAreaPadding(View(self_()), insets);
}
template <class Self>
View LayoutModifiers<Self>::alignmentGuide(HorizontalAlignment a,
                                           std::function<double(const ViewDimensions &)> f) const {
  return detail::makeAlignmentGuideH(View(self_()), a, std::move(f));
}
template <class Self>
View LayoutModifiers<Self>::alignmentGuide(VerticalAlignment a,
                                           std::function<double(const ViewDimensions &)> f) const {
  return detail::makeAlignmentGuideV(View(self_()), a, std::move(f));
}
template <class Self>
View LayoutModifiers<Self>::containerRelativeFrame(Axes axes, Alignment alignment) const {
  return detail::makeContainerRelativeFrame(View(self_()), axes, alignment, [](double length, Axis) {
    return length;
  });
}
template <class Self>
View LayoutModifiers<Self>::containerRelativeFrame(Axes axes, int count, int span, double spacing,
                                                   Alignment alignment) const {
  return detail::makeContainerRelativeFrame(
      View(self_()), axes, alignment, [count, span, spacing](double length, Axis) {
        const int c = count < 1 ? 1 : count;
        const double cell = (length - spacing * (c - 1)) / c;
        return cell * span + spacing * (span - 1);
      });
}

template <class Self>
View LayoutModifiers<Self>::coordinateSpace(const QString &name) const {
  return detail::makeCoordinateSpace(View(self_()), name);
}

}  // namespace ui
