// The leaf outline of the object drawings and the clay sprig: two quadratic
// sides from a base point to a tip. Pure; any thread.
#pragma once

#include "platform/ui/Path.h"

namespace vantry {

// Base (x, y); `angle` in radians from straight up, clockwise on screen (y
// grows downward); `length` in points; `width` a fraction of the length, each
// side's control point that far off the axis at 0.45 of the length.
ui::Path leafPath(double x, double y, double angle, double length, double width);

}  // namespace vantry
