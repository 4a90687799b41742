// Gestures. A view's gestures compete with those of the views around it: by
// default the innermost recognised gesture wins, a high-priority gesture wins
// over those inside its view, and simultaneous gestures run alongside.
// Locations are in the view's coordinates unless a named space is given.
#pragma once

#include "platform/ui/Geometry.h"

#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

namespace ui {

struct DragValue {
  QPointF startLocation;
  QPointF location;
  QPointF translation;
  QPointF velocity;  // points per second
  QPointF predictedEndLocation;
  QPointF predictedEndTranslation;
  double time = 0;
};

struct GestureSpec {
  enum class Kind { tap, longPress, drag, press };
  enum class Priority { normal, simultaneous, high };
  Kind kind = Kind::tap;
  Priority priority = Priority::normal;
  CoordinateSpace space = CoordinateSpace::local();
  int button = 1;  // Qt::LeftButton; 2 for the secondary button
  // tap
  int count = 1;
  std::function<void(QPointF)> onTap;
  // long press
  double minimumDuration = 0.5;
  double maximumDistance = 10;
  std::function<void()> onLongPress;
  std::function<void(bool)> onPressing;
  // drag
  double minimumDistance = 10;
  std::function<void(const DragValue &)> onChanged;
  std::function<void(const DragValue &)> onEnded;
  // press (buttons): pressed-state changes, and the action on release inside
  std::function<void(bool)> onPressed;
  std::function<void()> onTrigger;
};

// Gesture values to attach with .gesture(), .simultaneousGesture() or .highPriorityGesture().
class TapGesture {
 public:
  explicit TapGesture(int count = 1) { spec_.kind = GestureSpec::Kind::tap, spec_.count = count; }
  TapGesture onEnded(std::function<void()> action) const {
    TapGesture g = *this;
    g.spec_.onTap = [action](QPointF) { action(); };
    return g;
  }
  TapGesture onEndedAt(std::function<void(QPointF)> action, CoordinateSpace space = CoordinateSpace::local()) const {
    TapGesture g = *this;
    g.spec_.onTap = std::move(action);
    g.spec_.space = space;
    return g;
  }
  const GestureSpec &spec() const { return spec_; }

 private:
  GestureSpec spec_;
};

class LongPressGesture {
 public:
  explicit LongPressGesture(double minimumDuration = 0.5, double maximumDistance = 10) {
    spec_.kind = GestureSpec::Kind::longPress;
    spec_.minimumDuration = minimumDuration;
    spec_.maximumDistance = maximumDistance;
  }
  LongPressGesture onEnded(std::function<void()> action) const {
    LongPressGesture g = *this;
    g.spec_.onLongPress = std::move(action);
    return g;
  }
  LongPressGesture onPressingChanged(std::function<void(bool)> action) const {
    LongPressGesture g = *this;
    g.spec_.onPressing = std::move(action);
    return g;
  }
  const GestureSpec &spec() const { return spec_; }

 private:
  GestureSpec spec_;
};

class DragGesture {
 public:
  explicit DragGesture(double minimumDistance = 10, CoordinateSpace space = CoordinateSpace::local()) {
    spec_.kind = GestureSpec::Kind::drag;
    spec_.minimumDistance = minimumDistance;
    spec_.space = space;
  }
  DragGesture onChanged(std::function<void(const DragValue &)> action) const {
    DragGesture g = *this;
    g.spec_.onChanged = std::move(action);
    return g;
  }
  DragGesture onEnded(std::function<void(const DragValue &)> action) const {
    DragGesture g = *this;
    g.spec_.onEnded = std::move(action);
    return g;
  }
  const GestureSpec &spec() const { return spec_; }

 private:
  GestureSpec spec_;
};

}  // namespace ui
