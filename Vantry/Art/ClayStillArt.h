// The clay stills' own art: each of the 26 stills drawn from the clay pieces,
// so the pictures the app ships are made from this code (tools/clay-stills
// writes them into assets/ClayStills; a test draws them again and compares).
#pragma once

#include "platform/ui/View.h"

#include <QImage>
#include <QString>

#include <vector>

namespace vantry {

// Side of a still in pixels.
inline constexpr int kClayStillPixels = 320;

// The 26 still names: each kind's complete and incomplete stills, and the two
// tech-use damage stages between them.
const std::vector<QString> &clayStillAssetNames();

// The still's drawing, filling the square it is offered; empty for an unknown name.
ui::View clayStillDrawing(const QString &name);

// The still on a transparent square of kClayStillPixels. Main thread (it lays
// out through a UI host).
QImage renderClayStill(const QString &name);

}  // namespace vantry
