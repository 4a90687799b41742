/*
 * Changes how a view is built by wrapping it in small modifier objects. The make functions move
 * the content and one setting into a modifier and return that as a new View. Modifiers based on
 * TransparentModifier either edit the TransparentScope given to applyTransparent, or use attachTo
 * to add callbacks and values to the node's attachments or to set its animation. Those based on
 * TraitsModifier edit a Traits record. The hooks are const and leave the setting in place, so a
 * modifier can be applied again; what must last from one pass to the next sits in node.persistent.
 */
#include "platform/ui/CoreModifiers.h"

#include "platform/ui/HostPrivate.h"
#include "platform/ui/Modifier.h"
#include "platform/ui/Transition.h"

namespace ui {

namespace core_modifiers_detail {

using detail::Modifier;
using detail::TraitsModifier;
using detail::TransparentModifier;

// Hands over the id as well as its hash: two different ids can share a hash, so equal hashes alone
// do not prove equal ids.
class ExplicitIdModifier final : public Modifier<ExplicitIdModifier, TransparentModifier> {
 public:
  ExplicitIdModifier(View content, AnyHashable id) : Modifier(std::move(content)), id_(std::move(id)) {}
  void applyTransparent(TransparentScope &scope) const override {
    scope.explicitId = id_.hash();
    scope.explicitIdValue = id_;
  }

 private:
  AnyHashable id_;
};

class EnvironmentModifier final : public Modifier<EnvironmentModifier, TransparentModifier> {
 public:
  EnvironmentModifier(View content, std::function<void(EnvironmentValues &)> edit)
      : Modifier(std::move(content)), edit_(std::move(edit)) {}
  // The edit works in place on the scope's environment, so it sees the values already there and
  // can build on them.
  void applyTransparent(TransparentScope &scope) const override { edit_(scope.env); }

 private:
  std::function<void(EnvironmentValues &)> edit_;
};

class TraitsEditModifier final : public Modifier<TraitsEditModifier, TraitsModifier> {
 public:
  TraitsEditModifier(View content, std::function<void(Traits &)> edit)
      : Modifier(std::move(content)), edit_(std::move(edit)) {}
  void apply(Traits &traits) const override { edit_(traits); }

 private:
  std::function<void(Traits &)> edit_;
};

// A class of its own and not a TraitsEditModifier, because tagOf finds it by dynamic_cast and
// reads the tag straight from the view, with no Traits at hand.
class TagModifier final : public Modifier<TagModifier, TraitsModifier> {
 public:
  TagModifier(View content, AnyHashable tag) : Modifier(std::move(content)), tag_(std::move(tag)) {}
  void apply(Traits &traits) const override { traits.tag = tag_; }
  const AnyHashable &tag() const { return tag_; }

 private:
  AnyHashable tag_;
};

class AppearModifier final : public Modifier<AppearModifier, TransparentModifier> {
 public:
  AppearModifier(View content, std::function<void()> action, bool appear)
      : Modifier(std::move(content)), action_(std::move(action)), appear_(appear) {}
  void attachTo(Node &node) const override {
    // Calling an empty std::function throws, so an empty action is left out of the lists.
    if (!action_) return;
    (appear_ ? node.attachments().onAppear : node.attachments().onDisappear).push_back(action_);
  }

 private:
  std::function<void()> action_;
  bool appear_;
};

class OnChangeModifier final : public Modifier<OnChangeModifier, TransparentModifier> {
 public:
  OnChangeModifier(View content, std::shared_ptr<const ChangeWatch> watch)
      : Modifier(std::move(content)), watch_(std::move(watch)) {}
  void attachTo(Node &node) const override { node.attachments().onChange.push_back(watch_); }

 private:
  std::shared_ptr<const ChangeWatch> watch_;
};

class TaskModifier final : public Modifier<TaskModifier, TransparentModifier> {
 public:
  TaskModifier(View content, TaskSpec spec) : Modifier(std::move(content)), spec_(std::move(spec)) {}
  // The node gets a copy and the modifier keeps its own, so attaching again starts from the same
  // spec.
  void attachTo(Node &node) const override { node.attachments().tasks.push_back(spec_); }

 private:
  TaskSpec spec_;
};

// The value is type-erased, so its ops must come from the same preference key: the pointer itself
// no longer says what it points to.
class PreferenceModifier final : public Modifier<PreferenceModifier, TransparentModifier> {
 public:
  PreferenceModifier(View content, PreferenceValue value) : Modifier(std::move(content)), value_(std::move(value)) {}
  void attachTo(Node &node) const override { node.attachments().preferences.push_back(value_); }

 private:
  PreferenceValue value_;
};

class PreferenceObserverModifier final : public Modifier<PreferenceObserverModifier, TransparentModifier> {
 public:
  PreferenceObserverModifier(View content, PreferenceObserver observer)
      : Modifier(std::move(content)), observer_(std::move(observer)) {}
  void attachTo(Node &node) const override { node.attachments().preferenceObservers.push_back(observer_); }

 private:
  PreferenceObserver observer_;
};

// Compares this pass's value with the one kept in node.persistent. A view can carry several of
// these, matched by position: the second one attached finds one entry in the list and uses
// seen[1]. Their order on a view must therefore stay the same between passes, or values of
// different modifiers get compared.
class ImplicitAnimationModifier final : public Modifier<ImplicitAnimationModifier, TransparentModifier> {
 public:
  ImplicitAnimationModifier(View content, std::optional<Animation> animation, std::shared_ptr<const ChangeWatch> value)
      : Modifier(std::move(content)), animation_(animation), value_(std::move(value)) {}
  void attachTo(Node &node) const override {
    auto &list = node.attachments().implicitAnimations;
    // Read before the push, so it is this modifier's own position.
    const size_t index = list.size();
    list.push_back({animation_, value_});
    auto &seen = node.persistent->implicitValues;
    if (seen.size() <= index) seen.resize(index + 1);
    // A slot not filled before is null, so the first pass only records a baseline and starts no
    // animation.
    const bool changed = seen[index] && value_->differs(*seen[index]);
    // Stored even when the pass disables animations, so a change skipped now is not taken for a
    // new one next time.
    seen[index] = value_;
    // A nullopt animation is assigned too, which clears an animation the node already had.
    if (changed && !hostOf(node).passTransaction.disablesAnimations) node.animation = animation_;
  }

 private:
  std::optional<Animation> animation_;
  std::shared_ptr<const ChangeWatch> value_;
};

class TransactionEditModifier final : public Modifier<TransactionEditModifier, TransparentModifier> {
 public:
  TransactionEditModifier(View content, std::function<void(Transaction &)> edit)
      : Modifier(std::move(content)), edit_(std::move(edit)) {}
  void attachTo(Node &node) const override {
    // The edit sees the animation the node has at this point, so modifiers attached earlier
    // influence it. Of the result, animation and disablesAnimations are read back, and
    // disablesAnimations wins over an animation set by the same edit.
    Transaction t;
    t.animation = node.animation;
    edit_(t);
    node.animation = t.disablesAnimations ? std::nullopt : t.animation;
  }

 private:
  std::function<void(Transaction &)> edit_;
};

}  // namespace core_modifiers_detail

namespace detail {

View makeExplicitId(View content, AnyHashable id) {
  return View(std::make_shared<core_modifiers_detail::ExplicitIdModifier>(std::move(content), std::move(id)));
}
View makeEnvironment(View content, std::function<void(EnvironmentValues &)> edit) {
  return View(std::make_shared<core_modifiers_detail::EnvironmentModifier>(std::move(content), std::move(edit)));
}
View makeTraits(View content, std::function<void(Traits &)> edit) {
  return View(std::make_shared<core_modifiers_detail::TraitsEditModifier>(std::move(content), std::move(edit)));
}
View makeTag(View content, AnyHashable tag) {
  return View(std::make_shared<core_modifiers_detail::TagModifier>(std::move(content), std::move(tag)));
}
// Walks from the outermost wrapper inwards, so of two tags on one view the outer one is returned.
// A primitive that is neither transparent nor a ContentModifier ends the search with nullopt, and
// so does a view without a primitive.
std::optional<AnyHashable> tagOf(const View &view) {
  const Primitive *p = view.primitive().get();
  while (p) {
    if (auto *t = dynamic_cast<const core_modifiers_detail::TagModifier *>(p)) return t->tag();
    const View *content = p->transparentContent();
    if (!content) {
      // A unary modifier (padding, frame) around a tagged view keeps the tag.
      auto *m = dynamic_cast<const ContentModifier *>(p);
      if (!m) return std::nullopt;
      content = &m->content();
    }
    p = content->primitive().get();
  }
  return std::nullopt;
}
View makeAppear(View content, std::function<void()> action, bool appear) {
  return View(std::make_shared<core_modifiers_detail::AppearModifier>(std::move(content), std::move(action), appear));
}
View makeOnChange(View content, std::shared_ptr<const ChangeWatch> watch) {
  return View(std::make_shared<core_modifiers_detail::OnChangeModifier>(std::move(content), std::move(watch)));
}
// Both task overloads end here; an empty id means there is no value whose change could restart the
// task.
View makeTask(View content, std::function<void(const platform::CancellationToken &)> start,
              std::optional<AnyHashable> id) {
  return View(std::make_shared<core_modifiers_detail::TaskModifier>(std::move(content), TaskSpec{std::move(start), std::move(id)}));
}
View makePreference(View content, const PreferenceOps *ops, std::shared_ptr<const void> value) {
  return View(std::make_shared<core_modifiers_detail::PreferenceModifier>(std::move(content), PreferenceValue{ops, std::move(value)}));
}
View makePreferenceObserver(View content, const PreferenceOps *ops, std::function<void(const void *)> action) {
  return View(
      std::make_shared<core_modifiers_detail::PreferenceObserverModifier>(std::move(content), PreferenceObserver{ops, std::move(action)}));
}
View makeImplicitAnimation(View content, std::optional<Animation> animation, std::shared_ptr<const ChangeWatch> value) {
  return View(std::make_shared<core_modifiers_detail::ImplicitAnimationModifier>(std::move(content), animation, std::move(value)));
}
View makeTransactionEdit(View content, std::function<void(Transaction &)> edit) {
  return View(std::make_shared<core_modifiers_detail::TransactionEditModifier>(std::move(content), std::move(edit)));
}
View makeLayoutPriority(View content, double priority) {
  return makeTraits(std::move(content), [priority](Traits &t) { t.layoutPriority = priority; });
}
View makeZIndex(View content, double z) {
  return makeTraits(std::move(content), [z](Traits &t) { t.zIndex = z; });
}
View makeTransition(View content, const Transition &transition) {
  // Copied once into a shared object, so copies of the closure and the traits it fills point at
  // one Transition, and the caller's reference need not outlive this call.
  auto shared = std::make_shared<const Transition>(transition);
  return makeTraits(std::move(content), [shared](Traits &t) { t.transition = shared; });
}

}  // namespace detail

}  // namespace ui
