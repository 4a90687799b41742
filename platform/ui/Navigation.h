// Navigation stacks: a root page and pages pushed on it, one shown at a
// time under a bar with the page's title, its toolbar items and a back
// button. Pages come from values in the path (through navigationDestination),
// from links that carry their destination, or from Boolean destinations.
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <typeindex>
#include <vector>

namespace ui {

class NavigationPath {
 public:
  NavigationPath() = default;
  template <class T>
  void append(T value) {
    elements_.push_back(AnyHashable(std::move(value)));
  }
  void appendAny(AnyHashable value) { elements_.push_back(std::move(value)); }
  void removeLast(int count = 1);
  int count() const { return int(elements_.size()); }
  bool isEmpty() const { return elements_.empty(); }
  const std::vector<AnyHashable> &elements() const { return elements_; }
  bool operator==(const NavigationPath &o) const { return elements_ == o.elements_; }

 private:
  std::vector<AnyHashable> elements_;
};

enum class ToolbarPlacement {
  automatic, navigation, principal, primaryAction, cancellationAction, confirmationAction, destructiveAction,
  topBarLeading, topBarTrailing
};

struct ToolbarItem {
  ToolbarPlacement placement = ToolbarPlacement::automatic;
  View content;
  bool operator==(const ToolbarItem &o) const {
    return placement == o.placement && content.primitive() == o.content.primitive();
  }
};

class NavigationStack final : public Primitive, public Component<NavigationStack> {
 public:
  explicit NavigationStack(View root) : root_(std::move(root)) {}
  NavigationStack(Binding<NavigationPath> path, View root) : root_(std::move(root)), path_(std::move(path)) {}
  template <class T>
  NavigationStack(Binding<std::vector<T>> path, View root) : root_(std::move(root)) {
    path_ = Binding<NavigationPath>(
        [path] {
          NavigationPath p;
          for (const T &v : path.get()) p.append(v);
          return p;
        },
        [path](const NavigationPath &p) {
          std::vector<T> out;
          for (const auto &e : p.elements()) {
            if (const T *t = e.template as<T>()) out.push_back(*t);
          }
          path.set(out);
        });
  }

  void build(Builder &builder, Node &node) const override;
  QSizeF sizeThatFits(Node &node, const ProposedSize &p) const override { return p.replacingUnspecified(); }
  void placeChildren(Node &node, const ProposedSize &p) const override;
  bool propagatesTraits() const override { return false; }
  QString debugName() const override { return QStringLiteral("NavigationStack"); }

 private:
  View root_;
  std::optional<Binding<NavigationPath>> path_;
};

// A button that pushes a page: a value the stack turns into a page, or a page itself.
class NavigationLink final : public Component<NavigationLink> {
 public:
  NavigationLink(AnyHashable value, View label) : value_(std::move(value)), label_(std::move(label)) {}
  NavigationLink(std::function<View()> destination, View label)
      : destination_(std::move(destination)), label_(std::move(label)) {}
  NavigationLink(const QString &title, std::function<View()> destination);
  View body(Context &ctx) const;

 private:
  AnyHashable value_;
  std::function<View()> destination_;
  View label_;
};

// What pages reach their stack through (the environment carries it).
struct NavigationContext {
  std::function<void(AnyHashable)> push;
  std::function<void(std::function<View()>)> pushView;
  std::function<void()> pop;
  std::map<std::type_index, std::function<View(const AnyHashable &)>> destinations;
  struct BooleanPage {
    Binding<bool> isPresented;
    std::function<View()> make;
  };
  std::vector<BooleanPage> booleanPages;
  int depth = 0;
};
struct NavigationContextKey {
  using Value = std::shared_ptr<NavigationContext>;
  static Value defaultValue() { return nullptr; }
};

// A page's own back control, reported up to its stack: when the page's bar
// shows (its own stack's, or the outer stack's for a nested one), the bar
// draws it in its back button's place. Give it the page's dismiss action: the
// bar builds it outside the page.
struct NavigationBackItemKey {
  using Value = std::optional<View>;
  static Value defaultValue() { return std::nullopt; }
  static void reduce(Value &value, const Value &next) {
    if (next) value = next;
  }
};

// A page's own bar items (a page bar's), reported up to its stack like its
// back item: a bar that shows over the page draws them, leading ones after
// its back and trailing ones at its end; they never make a bar show. Give
// each the environment it would have had in the page: the bar builds it
// outside the page.
struct NavigationBarItemsKey {
  using Value = std::vector<ToolbarItem>;
  static Value defaultValue() { return {}; }
  static void reduce(Value &value, const Value &next) { value.insert(value.end(), next.begin(), next.end()); }
};

// A count a container raises to send a stack back to its root (a tab bar's
// click on the tab already shown): when it differs from the count the stack saw
// last, every page above the root leaves, whichever way it was pushed.
struct NavigationRootRequestKey {
  using Value = int;
  static Value defaultValue() { return 0; }
};

// True in a stack's pages while the bar over them shows with their back item
// or bar items in it, as the last pass drew it: the page then draws neither
// a back nor a bar of its own.
struct NavigationBarShownKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};

}  // namespace ui
