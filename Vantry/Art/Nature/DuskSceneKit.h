// What the ten dusk scenes share beyond the host: captions, clear tap
// targets, glows under a shape, stroke styles, and each scene's filling.
#pragma once

#include "Art/Nature/DuskScenes.h"

#include "Kit/ColorHex.h"

#include "platform/ui/Shape.h"
#include "platform/ui/Shapes.h"

#include <functional>

namespace vantry::dusk {

// The usual caption: the name in the tint, brighter when done.
NatureLabel caption(const DuskHabit &h, QPointF at, double size = 9, double on = 0.55, double off = 0.25);

// A clear w × h target whose `shape` takes the taps, centred at `at`.
ui::View target(const DuskHabit &h, QSizeF frame, const ui::AnyShape &shape, QPointF at, std::function<void()> toggle);

// The blurred glow a shadow of `radius` casts under `shape` (drawn around the
// origin), placed at `at`: the blur is kept while the shape stays the same.
// A shape that changes from frame to frame (`moving`) is blurred at half the
// pixels: a soft glow looks the same, and each new shape costs a quarter.
void glowAt(ui::GraphicsContext &g, QPointF at, const ui::Path &shape, const ui::Color &color, double radius, double opacity,
            bool moving = false);

inline ui::StrokeStyle roundStroke(double width) { return {width, ui::LineCap::round, ui::LineJoin::miter, 10}; }

// The point (1−u)³P0 + 3u(1−u)²P1 + 3u²(1−u)P2 + u³P3.
QPointF cubicPoint(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double u);

// Each scene's slots.
void fillFireflies(NatureScene &s);
void fillPond(NatureScene &s);
void fillFerns(NatureScene &s, int segments);
void fillGrove(NatureScene &s);
void fillTidePool(NatureScene &s);
void fillMoths(NatureScene &s);
void fillOrchard(NatureScene &s);
void fillMushrooms(NatureScene &s);
void fillGardenBed(NatureScene &s);
void fillStones(NatureScene &s);

}  // namespace vantry::dusk
