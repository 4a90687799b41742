// The view contract. Every view ends up as a Primitive: a custom view's
// primitive calls its body; built-in views (text, shapes, stacks, modifiers)
// measure, place and draw themselves. One node of the host's tree is made per
// non-transparent primitive in each pass.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Hashable.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QInputMethodEvent;
class QVariant;

namespace ui {

class Builder;
class DisplayList;
class Node;
class View;
struct NodeEffect;
struct TransparentScope;

// One child that a multi-view (Group, ForEach) hands its container.
struct ExpandedChild;

class Primitive {
 public:
  virtual ~Primitive();

  // Transparent modifiers (environment, traits, ids, gestures, accessibility,
  // lifecycle) make no node: they adjust what the builder hands to content.
  virtual const View *transparentContent() const { return nullptr; }
  virtual void applyTransparent(TransparentScope &) const {}
  // Called on the node a transparent modifier ended up on, inner modifiers first.
  virtual void attachTo(Node &) const {}

  // Multi-views put several children into the enclosing container.
  virtual bool isMulti() const { return false; }
  virtual void expand(std::vector<ExpandedChild> &out, Identity base) const;
  virtual bool isEmptyView() const { return false; }

  // A copy of this primitive with values read from the environment resolved.
  virtual std::shared_ptr<const Primitive> resolved(const Node &) const { return nullptr; }

  // Makes the node's children (a custom view calls its body here).
  virtual void build(Builder &, Node &) const {}
  // A custom view that can tell its inputs are unchanged: when they equal the
  // last pass's, its node keeps the children and layout built then.
  virtual bool keepsSubtree() const { return false; }
  virtual bool sameInputs(const Primitive &) const { return false; }
  // Its build only makes children out of its own value (a body, a stack's
  // views, a modifier's content): met again as the same value, with the same
  // environment and state, it would build them alike.
  virtual bool buildsOnlyChildren() const { return false; }

  // Layout: choose a size for a proposal, then place children in the node's bounds.
  virtual QSizeF sizeThatFits(Node &node, const ProposedSize &proposal) const;
  virtual void placeChildren(Node &node, const ProposedSize &proposal) const;
  virtual std::optional<double> guide(const Node &node, QSizeF size, HorizontalAlignment a) const;
  virtual std::optional<double> guide(const Node &node, QSizeF size, VerticalAlignment a) const;
  // Whether the node's first child is its content, whose traits it passes up.
  virtual bool propagatesTraits() const { return true; }

  // Drawing: the node's own content, recorded once per size and replayed.
  virtual void draw(const Node &, DisplayList &) const {}
  // The node's own content shape for hit testing, in its local coordinates.
  virtual bool containsPoint(const Node &, QPointF) const { return false; }
  // Render effects applied to the node and everything under it.
  virtual bool hasEffect() const { return false; }
  virtual void effect(const Node &, NodeEffect &) const {}

  // Values interpolated between passes when a change is animated.
  virtual void animatableData(std::vector<double> &) const {}
  virtual std::shared_ptr<const Primitive> withAnimatableData(const double *) const { return nullptr; }

  // Input that some primitives handle themselves (scroll views, text fields).
  virtual bool wheel(Node &, QPointF /*delta*/, bool /*phaseEnded*/) const { return false; }
  virtual bool acceptsFocus(const Node &) const { return false; }
  virtual bool keyPress(Node &, const QKeyEvent &) const { return false; }
  virtual bool inputMethod(Node &, const QInputMethodEvent &) const { return false; }
  virtual void focusChanged(Node &, bool /*focused*/) const {}

  // What tests and the accessibility tree read.
  virtual QString debugName() const;
  virtual QString text() const { return {}; }
};

}  // namespace ui
