// Resolving shape styles to Qt brushes for a node's environment. Internal.
#pragma once

#include "platform/ui/EffectModifiers.h"
#include "platform/ui/Shape.h"
#include "platform/ui/ShapeStyle.h"

#include <QPainter>
#include <QPen>

#include <QBrush>
#include <QColor>

#include <optional>

namespace ui {

QColor toQColor(const Color::Rgba &c);
QColor toQColor(const Color &c, ColorScheme scheme);
// A brush for the style in `bounds` (gradients with unit points span it).
QBrush resolveBrush(const ShapeStyle &style, const EnvironmentValues &env, const QRectF &bounds);
// The plain colour a style comes to, when it is one (for animating it).
std::optional<Color::Rgba> solidColor(const ShapeStyle &style, const EnvironmentValues &env);
// How far a material blurs what lies beneath it (sigma in points).
double materialBlurSigma(Material m);
QPen makePen(const QBrush &brush, const StrokeStyle &stroke);
QPainter::CompositionMode compositionOf(BlendMode mode);

}  // namespace ui
