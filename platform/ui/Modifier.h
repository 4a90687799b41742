// Base classes of built-in modifiers: a modifier wraps one content view.
// Transparent modifiers make no node of their own; unary modifiers make one
// node whose first child is the content. Internal.
#pragma once

#include "platform/ui/Builder.h"
#include "platform/ui/Node.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui::detail {

class ContentModifier : public Primitive {
 public:
  explicit ContentModifier(View content) : content_(std::move(content)) {}
  const View &content() const { return content_; }
  // The same modifier around other content (to spread a modifier over a group).
  virtual std::shared_ptr<const Primitive> withContent(View content) const = 0;

 protected:
  View content_;
};

// Gives a modifier class its withContent by copying itself.
template <class Derived, class Base>
class Modifier : public Base {
 public:
  using Base::Base;
  std::shared_ptr<const Primitive> withContent(View content) const override {
    auto copy = std::make_shared<Derived>(static_cast<const Derived &>(*this));
    copy->content_ = std::move(content);
    return copy;
  }
};

class TransparentModifier : public ContentModifier {
 public:
  using ContentModifier::ContentModifier;
  const View *transparentContent() const override { return &content_; }
};

// Writes traits (priority, z-order, transition, tag) of the node it ends on.
class TraitsModifier : public TransparentModifier {
 public:
  using TransparentModifier::TransparentModifier;
  virtual void apply(Traits &traits) const = 0;
};

class UnaryModifier : public ContentModifier {
 public:
  using ContentModifier::ContentModifier;
  void build(Builder &builder, Node &node) const final {
    builder.child(node, content_, Builder::slotOf(node.id, 0));
  }
  bool buildsOnlyChildren() const final { return true; }
};

}  // namespace ui::detail
