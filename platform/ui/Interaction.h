// Small interaction pieces the original frameworks give views and Qt does not:
// a turn about an axis in space drawn with perspective, the exit command (Escape),
// sensory feedback (no haptics on a desktop: nothing happens), and a long press
// that must be recognised before a drag may move anything.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/View.h"

#include <QVector3D>

#include <functional>

namespace ui {

// Turns the view by `angle` about `axis` through `anchor` (at depth `anchorZ`),
// seen from max(width, height) / perspective in front of it; perspective 1 is the
// usual lens, smaller values flatten the foreshortening. Animatable.
View rotation3DEffect(View content, Angle angle, QVector3D axis, UnitPoint anchor = UnitPoint::center(),
                      double anchorZ = 0, double perspective = 1);
// The projection rotation3DEffect applies to a view of `size` (for tests and hit testing).
QTransform rotation3DTransform(QSizeF size, Angle angle, QVector3D axis, UnitPoint anchor, double anchorZ,
                               double perspective);

// Escape runs `action` (unless a presentation above the view takes it).
View onExitCommand(View content, std::function<void()> action);

// Haptic and sound feedback when `trigger` changes. Desktops have no haptic engine: no effect.
enum class SensoryFeedback { success, warning, error, selection, increase, decrease, impact, start, stop };
View sensoryFeedback(View content, SensoryFeedback feedback, AnyHashable trigger);

// A long press (held `minimumDuration`, moving less than `maximumDistance`) and then
// a drag from where it is held: `onBegan` when the press is recognised, then the
// drag's changes and end (translation measured from the press). A drag that starts
// before the press is recognised moves nothing, and a tap passes through to the
// gestures inside.
struct LongPressDrag {
  double minimumDuration = 0.5;
  double maximumDistance = 10;
  std::function<void()> onBegan;
  std::function<void(const DragValue &)> onChanged;
  std::function<void(const DragValue &)> onEnded;
};
View longPressThenDrag(View content, LongPressDrag gesture);

}  // namespace ui
