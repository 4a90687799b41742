// What a body receives: per-view state, the environment, and observation.
// State is matched by call order, so call ctx.state() unconditionally at the
// top of body, the same calls in the same order on every pass.
#pragma once

#include "platform/ui/Environment.h"
#include "platform/ui/Hashable.h"
#include "platform/ui/Observable.h"
#include "platform/ui/State.h"

#include <memory>
#include <utility>

namespace ui {

class Builder;
class Host;
class Node;

namespace detail {
std::shared_ptr<StateCellBase> &stateSlot(Node &node, int index);
std::weak_ptr<Invalidator> hostInvalidator(const Node &node);
const EnvironmentValues &nodeEnvironment(const Node &node);
Identity nodeIdentity(const Node &node);
}  // namespace detail

class Context {
 public:
  Context(Builder &builder, Node &node) : builder_(&builder), node_(&node) {}

  // Per-view state, created with `initial` the first time this view's identity is built.
  template <class T>
  State<T> state(T initial) {
    return stateWith<T>([&] { return std::move(initial); });
  }
  // Same, but the initial value is only computed when the cell is created.
  template <class T, class F>
  State<T> stateWith(F &&makeInitial) {
    auto &slot = detail::stateSlot(*node_, next_++);
    if (!slot || slot->type != std::type_index(typeid(T))) {
      auto cell = std::make_shared<detail::StateCell<T>>(makeInitial());
      cell->host = detail::hostInvalidator(*node_);
      slot = cell;
    }
    return State<T>(std::static_pointer_cast<detail::StateCell<T>>(slot));
  }
  // An object owned by this view identity (the original's state object).
  template <class T, class F>
  std::shared_ptr<T> stateObject(F &&make) {
    return stateWith<std::shared_ptr<T>>([&] { return std::shared_ptr<T>(make()); }).get();
  }

  const EnvironmentValues &environment() const { return detail::nodeEnvironment(*node_); }
  template <class K>
  typename K::Value environment() const {
    return environment().template get<K>();
  }

  // Subscribes this view's host to the object; returns it for chaining.
  template <class O>
  O &observe(O &object) const {
    object.observed();
    return object;
  }

  Identity identity() const { return detail::nodeIdentity(*node_); }
  Node &node() const { return *node_; }
  Builder &builder() const { return *builder_; }

 private:
  Builder *builder_;
  Node *node_;
  int next_ = 0;
};

}  // namespace ui
