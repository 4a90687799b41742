// Small shared pieces of the round scenes' drawings.
#pragma once

#include "PaperSceneKit.h"
#include "RoundScenes.h"

#include "Art/SceneKit/ArtMath.h"
#include "Kit/ColorHex.h"

#include "platform/ui/Shape.h"

#include <numbers>

namespace vantry::parchment {

// hash(m, s) of the round scenes: fract(sin(127.1 m + s) × 43758.5453).
inline double hash(double m, double s) { return art::hash(127.1 * m + s); }

inline ui::Color hex(const char *text) { return colorFromHex(QString::fromLatin1(text)); }

// The unit step in direction a, clockwise from twelve o'clock.
inline QPointF dir(double a) { return {std::sin(a), -std::cos(a)}; }

}  // namespace vantry::parchment
