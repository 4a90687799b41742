// Inline definitions of EffectModifiers (included by View.h).
#pragma once

namespace ui {

// As in the methods below, the receiver is const and a View is constructed from it, so `Self` must
// be convertible to View. The result is a new View around that one, and the receiver itself stays
// as it was.
template <class Self>
View EffectModifiers<Self>::opacity(double opacity) const {
  return detail::makeOpacity(View(self_()), opacity);
}
template <class Self>
View EffectModifiers<Self>::scaleEffect(double scale, UnitPoint anchor) const {
  // One factor serves both axes, so 1.5 becomes a scale of 1.5 by 1.5.
  return detail::makeTransformEffect(View(self_()), QSizeF(scale, scale), Angle(), anchor);
}
template <class Self>
View EffectModifiers<Self>::scaleEffect(double x, double y, UnitPoint anchor) const {
  return detail::makeTransformEffect(View(self_()), QSizeF(x, y), Angle(), anchor);
}
template <class Self>
View EffectModifiers<Self>::rotationEffect(Angle angle, UnitPoint anchor) const {
  // A scale of 1 by 1 leaves lengths unchanged, so the shared transform modifier only rotates.
  return detail::makeTransformEffect(View(self_()), QSizeF(1, 1), angle, anchor);
}
template <class Self>
View EffectModifiers<Self>::shadow(double radius, double x, double y) const {
  return detail::makeDefaultShadow(View(self_()), radius, QPointF(x, y));
}
template <class Self>
View EffectModifiers<Self>::shadow(const Color &color, double radius, double x, double y) const {
  // The colour goes by reference and is resolved to plain components inside makeShadow, so a
  // temporary is fine as the argument.
  return detail::makeShadow(View(self_()), color, radius, QPointF(x, y));
}
template <class Self>
View EffectModifiers<Self>::blur(double radius, bool opaque) const {
  return detail::makeBlur(View(self_()), radius, opaque);
}
template <class Self>
View EffectModifiers<Self>::clipShape(const AnyShape &shape, bool evenOdd, bool antialiased) const {
  // makeClip copies the shape before it returns, so taking the address of a caller's temporary is
  // sound.
  return detail::makeClip(View(self_()), &shape, evenOdd, antialiased);
}
template <class Self>
View EffectModifiers<Self>::clipped(bool antialiased) const {
  // The null shape selects clipping to the bounds. There is no path to fill, so the even-odd flag
  // is simply false.
  return detail::makeClip(View(self_()), nullptr, false, antialiased);
}
template <class Self>
View EffectModifiers<Self>::cornerRadius(double radius, bool antialiased) const {
  return detail::makeCornerRadius(View(self_()), radius, antialiased);
}
template <class Self>
View EffectModifiers<Self>::mask(View mask, Alignment alignment) const {
  return detail::makeMask(View(self_()), std::move(mask), alignment);
}
template <class Self>
View EffectModifiers<Self>::blendMode(BlendMode mode) const {
  return detail::makeBlendMode(View(self_()), mode);
}
template <class Self>
View EffectModifiers<Self>::saturation(double amount) const {
  // The numbers 0 to 4 passed here and below must agree with the switch in
  // ColorFilterEffect::effect. The null colour keeps the animatable data down to the amount alone.
  return detail::makeColorFilter(View(self_()), 0, amount, nullptr);
}
template <class Self>
View EffectModifiers<Self>::brightness(double amount) const {
  return detail::makeColorFilter(View(self_()), 1, amount, nullptr);
}
template <class Self>
View EffectModifiers<Self>::contrast(double amount) const {
  return detail::makeColorFilter(View(self_()), 2, amount, nullptr);
}
template <class Self>
View EffectModifiers<Self>::grayscale(double amount) const {
  // This is the one amount that is clamped when applied: 1.4 acts as 1 and -0.2 as 0.
  return detail::makeColorFilter(View(self_()), 3, amount, nullptr);
}
template <class Self>
View EffectModifiers<Self>::colorMultiply(const Color &color) const {
  // Multiplying uses only the colour. The amount of 1 is a filler, yet it still takes the first
  // slot of the animatable data, ahead of the four colour components.
  return detail::makeColorFilter(View(self_()), 4, 1, &color);
}
template <class Self>
View EffectModifiers<Self>::compositingGroup() const {
  return detail::makeCompositingGroup(View(self_()));
}
template <class Self>
View EffectModifiers<Self>::drawingGroup() const {
  return detail::makeDrawingGroup(View(self_()));
}
template <class Self>
View EffectModifiers<Self>::hidden() const {
  return detail::makeHidden(View(self_()));
}
template <class Self>
View EffectModifiers<Self>::foregroundStyle(const ShapeStyle &style) const {
  return detail::makeForegroundStyle(View(self_()), style);
}
template <class Self>
View EffectModifiers<Self>::foregroundColor(const Color &color) const {
  return detail::makeForegroundColor(View(self_()), color);
}
template <class Self>
View EffectModifiers<Self>::tint(const Color &tint) const {
  // The pointer is only read during the call; makeTint copies the colour into the function it
  // hands to the environment.
  return detail::makeTint(View(self_()), &tint);
}
template <class Self>
View EffectModifiers<Self>::border(const ShapeStyle &style, double width) const {
  return detail::makeBorder(View(self_()), style, width);
}

}  // namespace ui
