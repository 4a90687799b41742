// Environment values flow from a view down to everything it contains. A key is
// a type with `using Value = ...;` and `static Value defaultValue();`.
#pragma once

#include <QUrl>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace ui {

namespace detail {
// Whether == really compiles: the standard containers declare it for any element.
template <class T>
struct DeepComparable : std::bool_constant<std::equality_comparable<T>> {};
template <class T, class A>
struct DeepComparable<std::vector<T, A>> : DeepComparable<T> {};
template <class T>
struct DeepComparable<std::optional<T>> : DeepComparable<T> {};
template <class A, class B>
struct DeepComparable<std::pair<A, B>> : std::bool_constant<DeepComparable<A>::value && DeepComparable<B>::value> {};

// One address per key type, the same in every translation unit.
template <class K>
const void *environmentKeyId() {
  static const char tag = 0;
  return &tag;
}
}  // namespace detail

class EnvironmentValues {
 public:
  template <class K>
  typename K::Value get() const {
    if (const void *p = find(detail::environmentKeyId<K>())) return *static_cast<const typename K::Value *>(p);
    return K::defaultValue();
  }
  template <class K>
  bool has() const {
    return find(detail::environmentKeyId<K>()) != nullptr;
  }
  template <class K>
  void set(typename K::Value value) {
    using V = typename K::Value;
    Same same = nullptr;
    if constexpr (detail::DeepComparable<V>::value)
      same = [](const void *a, const void *b) { return *static_cast<const V *>(a) == *static_cast<const V *>(b); };
    put(detail::environmentKeyId<K>(), std::make_shared<const V>(std::move(value)), same);
  }

  // Puts back the key's default, one shared object, so it stays the same value pass after pass.
  template <class K>
  void reset() {
    using V = typename K::Value;
    static const std::shared_ptr<const void> value = std::make_shared<const V>(K::defaultValue());
    put(detail::environmentKeyId<K>(), value, nullptr);
  }

  // The same keys with equal values (values without == must be the same object).
  bool sameValues(const EnvironmentValues &other) const;

 private:
  using Same = bool (*)(const void *, const void *);
  struct Entry {
    const void *key;
    std::shared_ptr<const void> value;
    Same same;
  };
  const void *find(const void *key) const;
  void put(const void *key, std::shared_ptr<const void> value, Same same);
  std::shared_ptr<const std::vector<Entry>> entries_;
};

enum class ColorScheme { light, dark };
enum class ScenePhase { active, inactive, background };

// Closes the presentation (sheet, pushed page) the view sits in; no-op outside one.
class DismissAction {
 public:
  DismissAction() = default;
  explicit DismissAction(std::function<void()> fn) : fn_(std::move(fn)) {}
  void operator()() const {
    if (fn_) fn_();
  }
  bool canDismiss() const { return bool(fn_); }

 private:
  std::function<void()> fn_;
};

// Opens a link through the system (the default browser) unless a screen overrides it.
class OpenURLAction {
 public:
  OpenURLAction() = default;
  explicit OpenURLAction(std::function<bool(const QUrl &)> fn) : fn_(std::move(fn)) {}
  bool operator()(const QUrl &url) const;

 private:
  std::function<bool(const QUrl &)> fn_;
};

struct ColorSchemeKey {
  using Value = ColorScheme;
  static Value defaultValue() { return ColorScheme::light; }
};
struct ReduceMotionKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
struct DismissKey {
  using Value = DismissAction;
  static Value defaultValue() { return {}; }
};
struct IsPresentedKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
// Whether the presentation the view sits in may be closed by the user (Escape, the scrim).
struct InteractiveDismissKey {
  using Value = bool;
  static Value defaultValue() { return true; }
};
struct OpenURLKey {
  using Value = OpenURLAction;
  static Value defaultValue() { return {}; }
};
struct ScenePhaseKey {
  using Value = ScenePhase;
  static Value defaultValue() { return ScenePhase::active; }
};
struct IsEnabledKey {
  using Value = bool;
  static Value defaultValue() { return true; }
};
struct DisplayScaleKey {
  using Value = double;
  static Value defaultValue() { return 1.0; }
};

}  // namespace ui
