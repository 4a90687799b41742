// A view is a value. `View` is the type-erased handle every container and
// modifier takes; any custom view (a type with `View body(Context&) const` or
// `View body() const`) and any built-in view converts to it.
#pragma once

#include "platform/ui/Component.h"
#include "platform/ui/Context.h"
#include "platform/ui/Primitive.h"

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace ui {

class View;

template <class T>
concept CustomView = requires(const T &v, Context &c) {
  { v.body(c) } -> std::convertible_to<View>;
} || requires(const T &v) {
  { v.body() } -> std::convertible_to<View>;
};

template <class T>
concept PrimitiveView = std::derived_from<T, Primitive>;

// A view whose body depends only on its members, its environment, its own state
// and the observables it reads says when two values of it build alike:
//   bool sameInputs(const Self &last) const;
// Then a pass that builds it equal to last time keeps its subtree and layout
// (closures it holds must stay valid: their owners keep them stable). A write to
// state inside the subtree or a change of what it read rebuilds it.
template <class T>
concept KeepsSubtree = requires(const T &a, const T &b) {
  { a.sameInputs(b) } -> std::convertible_to<bool>;
};

namespace detail {
template <class T>
class CustomPrimitive;
QString demangledName(const std::type_info &type);
}  // namespace detail

class View : public Component<View> {
 public:
  View();  // an empty view
  explicit View(std::shared_ptr<const Primitive> primitive);
  template <class T>
    requires PrimitiveView<T>
  View(const T &value) : prim_(std::make_shared<T>(value)) {}  // NOLINT: implicit by design
  template <class T>
    requires(CustomView<T> && !PrimitiveView<T> && !std::same_as<T, View>)
  View(const T &value);  // NOLINT

  const std::shared_ptr<const Primitive> &primitive() const { return prim_; }
  bool isEmpty() const { return !prim_ || prim_->isEmptyView(); }

 private:
  std::shared_ptr<const Primitive> prim_;
};

using Views = std::vector<View>;

// One child that a multi-view hands its container, with its identity.
struct ExpandedChild {
  View view;
  Identity id;
  AnyHashable key;  // the element's key, for views that come from ForEach
};

namespace detail {
// Builds the single child of a custom view's node from its body.
void buildBody(Builder &builder, Node &node, const View &body);

template <class T>
class CustomPrimitive final : public Primitive {
 public:
  explicit CustomPrimitive(T value) : value_(std::move(value)) {}
  void build(Builder &builder, Node &node) const override {
    Context ctx(builder, node);
    if constexpr (requires(const T &v, Context &c) { v.body(c); }) {
      buildBody(builder, node, View(value_.body(ctx)));
    } else {
      buildBody(builder, node, View(value_.body()));
    }
  }
  QString debugName() const override { return demangledName(typeid(T)); }
  bool keepsSubtree() const override { return KeepsSubtree<T>; }
  bool buildsOnlyChildren() const override { return true; }
  bool sameInputs(const Primitive &other) const override {
    if constexpr (KeepsSubtree<T>) {
      const auto *o = dynamic_cast<const CustomPrimitive *>(&other);
      return o && value_.sameInputs(o->value_);
    } else {
      return false;
    }
  }
  const T &value() const { return value_; }

 private:
  T value_;
};
}  // namespace detail

template <class T>
  requires(CustomView<T> && !PrimitiveView<T> && !std::same_as<T, View>)
View::View(const T &value) : prim_(std::make_shared<detail::CustomPrimitive<T>>(value)) {}

// Nothing: takes no space and no spacing in stacks, but keeps its place.
class EmptyView final : public Primitive, public Component<EmptyView> {
 public:
  bool isEmptyView() const override { return true; }
  QSizeF sizeThatFits(Node &, const ProposedSize &) const override { return {0, 0}; }
  QString debugName() const override { return QStringLiteral("EmptyView"); }
};

// Several views that the enclosing container lays out as its own children;
// modifiers on a group apply to each child.
class Group final : public Primitive, public Component<Group> {
 public:
  Group(std::initializer_list<View> children) : children_(children) {}
  explicit Group(Views children) : children_(std::move(children)) {}
  bool isMulti() const override { return true; }
  void expand(std::vector<ExpandedChild> &out, Identity base) const override;
  QString debugName() const override { return QStringLiteral("Group"); }

 private:
  Views children_;
};

// The view when the condition holds, else an empty view in the same place.
inline View when(bool condition, const View &view) { return condition ? view : View(); }
template <class F>
  requires std::invocable<F>
View when(bool condition, F &&make) {
  return condition ? View(make()) : View();
}
// Either branch; the two branches are different views (state is not shared).
View either(bool condition, const View &then, const View &otherwise);

}  // namespace ui

#include "platform/ui/CoreModifiersImpl.h"
#include "platform/ui/LayoutModifiersImpl.h"
#include "platform/ui/AccessibilityModifiersImpl.h"
#include "platform/ui/ScrollModifiersImpl.h"
#include "platform/ui/EffectModifiersImpl.h"
#include "platform/ui/TextModifiersImpl.h"
#include "platform/ui/InputModifiersImpl.h"
#include "platform/ui/ControlModifiersImpl.h"
#include "platform/ui/PresentationModifiersImpl.h"
#include "platform/ui/NavigationModifiersImpl.h"
