/*
 * Turns views in space, binds Escape to an action and holds a drag back until a long press is
 * recognised. The functions at the end wrap the content in one of the types above them, except for
 * sensory feedback, which returns the content unchanged. The rotation acts through a node effect
 * computed from the laid-out frame, Escape through a shortcut attached to the node, and the
 * press-then-drag through two gestures sharing one flag.
 */
#include "platform/ui/Interaction.h"

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/NodeEffect.h"
#include "platform/ui/State.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>

namespace ui {

namespace interaction_detail {

using detail::Modifier;
using detail::UnaryModifier;

class Rotation3DEffect final : public Modifier<Rotation3DEffect, UnaryModifier> {
 public:
  Rotation3DEffect(View content, Angle angle, QVector3D axis, UnitPoint anchor, double anchorZ, double perspective)
      : Modifier(std::move(content)), angle_(angle), axis_(axis), anchor_(anchor), anchorZ_(anchorZ),
        perspective_(perspective) {}
  bool hasEffect() const override { return true; }
  void effect(const Node &node, NodeEffect &e) const override {
    // The matrix is computed from the node's current frame, so an anchor given as a fraction
    // follows a resize.
    e.transform = rotation3DTransform(node.frame.size(), angle_, axis_, anchor_, anchorZ_, perspective_);
  }
  // The angle is the one interpolated number; axis, anchor and perspective are not part of the
  // animation. The order here must match what withAnimatableData reads.
  void animatableData(std::vector<double> &out) const override { out.push_back(angle_.radians); }
  std::shared_ptr<const Primitive> withAnimatableData(const double *v) const override {
    // Works on a copy, since the primitive is shared as const and the source must keep its angle.
    auto c = std::make_shared<Rotation3DEffect>(*this);
    c->angle_ = Angle::ofRadians(v[0]);
    return c;
  }
  QString debugName() const override { return QStringLiteral("Rotation3D"); }

 private:
  Angle angle_;
  QVector3D axis_;
  UnitPoint anchor_;
  double anchorZ_;
  double perspective_;
};

class ExitCommand final : public Modifier<ExitCommand, detail::TransparentModifier> {
 public:
  ExitCommand(View content, std::function<void()> action) : Modifier(std::move(content)), action_(std::move(action)) {}
  void attachTo(Node &node) const override {
    node.attachments().shortcuts.push_back({Qt::Key_Escape, QString(), 0, action_});
  }

 private:
  std::function<void()> action_;
};

struct LongPressDragView : Component<LongPressDragView> {
  View content;
  LongPressDrag gesture;
  View body(Context &ctx) const {
    // The three closures below hold copies of this state handle, and a write through one has to be
    // seen by the others.
    auto armed = ctx.state(false);
    const LongPressDrag g = gesture;
    return content
        .simultaneousGesture(LongPressGesture(g.minimumDuration, g.maximumDistance).onEnded([armed, g]() mutable {
          // Arming comes before the callback, so the drag is already let through when onBegan
          // runs.
          armed = true;
          if (g.onBegan) g.onBegan();
        }))
        .simultaneousGesture(DragGesture(0)
                                 .onChanged([armed, g](const DragValue &v) {
                                   if (*armed && g.onChanged) g.onChanged(v);
                                 })
                                 .onEnded([armed, g](const DragValue &v) mutable {
                                   // The flag is read before it is cleared, and cleared even when
                                   // the press was never recognised, so the next drag starts
                                   // unarmed.
                                   const bool was = *armed;
                                   armed = false;
                                   if (was && g.onEnded) g.onEnded(v);
                                 }));
  }
};

}  // namespace interaction_detail

QTransform rotation3DTransform(QSizeF size, Angle angle, QVector3D axis, UnitPoint anchor, double anchorZ,
                               double perspective) {
  const double ax = anchor.x * size.width(), ay = anchor.y * size.height();
  QMatrix4x4 rotate;
  rotate.rotate(float(angle.degrees()), axis);
  // The eye sits max(w, h) / perspective in front of the anchor's plane.
  const double eye = perspective > 0 ? std::max({size.width(), size.height(), 1.0}) / perspective : 0;
  // QMatrix4x4 multiplies on the right, so the last step written acts first on a point: anchor to
  // the origin, turn, project, then back.
  QMatrix4x4 m;
  m.translate(float(ax), float(ay), float(anchorZ));
  // A 200 by 100 view has its eye at 200 for perspective 1 and at 400 for 0.5. Zero or less skips
  // the projection and gives a parallel view.
  if (eye > 0) {
    QMatrix4x4 p;
    // This makes w = 1 - z / eye. With the eye at 200, a point at z = 100 gets w = 0.5 and is
    // drawn twice as far from the anchor.
    p(3, 2) = float(-1.0 / eye);
    m *= p;
  }
  m *= rotate;
  m.translate(float(-ax), float(-ay), float(-anchorZ));
  // Flatten onto the screen: drop z, keep x, y and the projective w.
  return QTransform(m(0, 0), m(1, 0), m(3, 0), m(0, 1), m(1, 1), m(3, 1), m(0, 3), m(1, 3), m(3, 3));
}

View rotation3DEffect(View content, Angle angle, QVector3D axis, UnitPoint anchor, double anchorZ, double perspective) {
  return View(std::make_shared<interaction_detail::Rotation3DEffect>(std::move(content), angle, axis, anchor, anchorZ,
                                                                       perspective));
}

View onExitCommand(View content, std::function<void()> action) {
  return View(std::make_shared<interaction_detail::ExitCommand>(std::move(content), std::move(action)));
}

View sensoryFeedback(View content, SensoryFeedback, AnyHashable) { return content; }

View longPressThenDrag(View content, LongPressDrag gesture) {
  // The leading empty braces initialise the Component base of the aggregate.
  return interaction_detail::LongPressDragView{{}, std::move(content), std::move(gesture)};
}

}  // namespace ui
