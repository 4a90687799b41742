// Preferences flow up from views to an ancestor that reads them. A key is a
// type with `using Value = ...;`, `static Value defaultValue();` and
// `static void reduce(Value &value, const Value &next);` (next in tree order).
#pragma once

#include <concepts>
#include <memory>

namespace ui {

namespace detail {
struct PreferenceOps {
  std::shared_ptr<void> (*makeDefault)();
  void (*reduce)(void *value, const void *next);
  bool (*equal)(const void *a, const void *b);
};
template <class K>
const PreferenceOps *preferenceOps() {
  using V = typename K::Value;
  static const PreferenceOps ops{
      [] { return std::shared_ptr<void>(std::make_shared<V>(K::defaultValue())); },
      [](void *value, const void *next) { K::reduce(*static_cast<V *>(value), *static_cast<const V *>(next)); },
      [](const void *a, const void *b) {
        if constexpr (std::equality_comparable<V>) return *static_cast<const V *>(a) == *static_cast<const V *>(b);
        else return false;
      }};
  return &ops;
}
}  // namespace detail

}  // namespace ui
