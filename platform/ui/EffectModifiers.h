// Drawing modifiers: opacity, transforms, shadows, blur, clipping, masks,
// blend modes, colour adjustments, compositing, and the foreground style
// and tint that text, shapes and symbols draw with.
#pragma once

#include "platform/ui/Geometry.h"

#include <optional>

namespace ui {

// Forward declarations are enough here because these types appear only as return types,
// parameters, references and pointers. The bodies that need them complete are in
// EffectModifiersImpl.h and Effects.cpp.
class View;
class Color;
class ShapeStyle;
class AnyShape;
struct FillStyle;

// compositionOf() in Effects.cpp turns each value into a QPainter composition mode. A value added
// here needs a case there, or it draws as plain source-over.
enum class BlendMode {
  normal, multiply, screen, overlay, darken, lighten, colorDodge, colorBurn, softLight, hardLight,
  difference, exclusion, plusDarker, plusLighter, sourceAtop, destinationOver, destinationOut
};

namespace detail {
View makeOpacity(View content, double opacity);
View makeTransformEffect(View content, QSizeF scale, Angle rotation, UnitPoint anchor);
View makeShadow(View content, const Color &color, double radius, QPointF offset);
View makeDefaultShadow(View content, double radius, QPointF offset);
View makeCornerRadius(View content, double radius, bool antialiased);
View makeBlur(View content, double radius, bool opaque);
// A null `shape` clips to the view's bounds. A non-null one is copied during the call, so the
// pointer need not outlive it.
View makeClip(View content, const AnyShape *shape, bool evenOdd, bool antialiased);
View makeMask(View content, View mask, Alignment alignment);
View makeBlendMode(View content, BlendMode mode);
// `kind` selects the adjustment: 0 saturation, 1 brightness, 2 contrast, 3 grayscale, 4 multiply.
// Only multiply needs `color`; the others pass null.
View makeColorFilter(View content, int kind, double amount, const Color *color);
View makeCompositingGroup(View content);
View makeDrawingGroup(View content);
View makeHidden(View content);
View makeForegroundStyle(View content, const ShapeStyle &style);
View makeForegroundColor(View content, const Color &color);
// A null `tint` stores an empty tint in the content's environment.
View makeTint(View content, const Color *tint);
View makeBorder(View content, const ShapeStyle &style, double width);
}  // namespace detail

// `Self` is the class that derives from this template. Each call wraps a View built from it in one
// more modifier, so chained calls nest and their order matters.
template <class Self>
class EffectModifiers {
 public:
  View opacity(double opacity) const;
  View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const;
  View scaleEffect(double x, double y, UnitPoint anchor = UnitPoint::center()) const;
  View rotationEffect(Angle angle, UnitPoint anchor = UnitPoint::center()) const;
  // A blurred copy of the view's shapes behind them; the original's default colour is black at 33 %.
  View shadow(double radius, double x = 0, double y = 0) const;
  View shadow(const Color &color, double radius, double x = 0, double y = 0) const;
  View blur(double radius, bool opaque = false) const;
  View clipShape(const AnyShape &shape, bool evenOdd = false, bool antialiased = true) const;
  View clipped(bool antialiased = false) const;
  View cornerRadius(double radius, bool antialiased = true) const;
  View mask(View mask, Alignment alignment = Alignment::center()) const;
  View blendMode(BlendMode mode) const;
  View saturation(double amount) const;
  View brightness(double amount) const;
  View contrast(double amount) const;
  View grayscale(double amount) const;
  View colorMultiply(const Color &color) const;
  View compositingGroup() const;
  View drawingGroup() const;
  // Keeps its space but draws nothing and takes no input.
  View hidden() const;
  View foregroundStyle(const ShapeStyle &style) const;
  View foregroundColor(const Color &color) const;
  View tint(const Color &tint) const;
  View border(const ShapeStyle &style, double width = 1) const;

 private:
  // The cast is unchecked: it holds only when `Self` really derives from EffectModifiers<Self>.
  const Self &self_() const { return static_cast<const Self &>(*this); }
};

}  // namespace ui
