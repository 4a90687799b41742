// How a view enters and leaves when its insertion or removal is animated.
// A transition describes the view's look when fully removed; the host
// interpolates between that and the view as laid out.
#pragma once

#include "platform/ui/Animation.h"
#include "platform/ui/Geometry.h"

#include <memory>
#include <optional>

namespace ui {

struct Transition {
  double opacity = 1;       // opacity when removed
  double scale = 1;         // scale when removed
  UnitPoint scaleAnchor = UnitPoint::center();
  std::optional<Edge> moveEdge;  // slides in from / out to this edge by the view's own size
  QPointF offset;           // extra offset when removed
  std::shared_ptr<const Transition> insertion, removal;  // asymmetric forms
  std::optional<Animation> animation;

  static Transition identity() { return {}; }
  static Transition fade() {
    Transition t;
    t.opacity = 0;
    return t;
  }
  static Transition scaled(double scale = 0, UnitPoint anchor = UnitPoint::center()) {
    Transition t;
    t.scale = scale;
    t.scaleAnchor = anchor;
    return t;
  }
  static Transition move(Edge edge) {
    Transition t;
    t.moveEdge = edge;
    return t;
  }
  static Transition offsetBy(double x, double y) {
    Transition t;
    t.offset = QPointF(x, y);
    return t;
  }
  // Inserted from the leading edge, removed to the trailing edge.
  static Transition slide() { return asymmetric(move(Edge::leading), move(Edge::trailing)); }
  static Transition asymmetric(const Transition &insertion, const Transition &removal) {
    Transition t;
    t.insertion = std::make_shared<const Transition>(insertion);
    t.removal = std::make_shared<const Transition>(removal);
    return t;
  }
  Transition combined(const Transition &other) const;
  Transition withAnimation(const Animation &a) const {
    Transition t = *this;
    t.animation = a;
    return t;
  }
  // The side of an asymmetric transition that applies.
  const Transition &forInsertion() const { return insertion ? *insertion : *this; }
  const Transition &forRemoval() const { return removal ? *removal : *this; }
};

}  // namespace ui
