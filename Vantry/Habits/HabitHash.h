// Hashing over every field of the habit records, in declared order: an optional
// feeds a presence flag and then its value, lists their length and elements,
// and positive and negative zero hash alike.
#pragma once

#include "platform/core/Date.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace vantry::habit_hash {

inline size_t mix(size_t seed, size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Every overload is declared before any is defined, so nested containers
// (an optional list, a list of optionals) find each other.
template <class T>
size_t feed(size_t seed, const T &v);
template <class T>
size_t feed(size_t seed, const std::optional<T> &v);
template <class T>
size_t feed(size_t seed, const std::vector<T> &list);
template <class T>
size_t feed(size_t seed, const std::set<T> &items);
template <class K, class V>
size_t feed(size_t seed, const std::map<K, V> &map);

inline size_t feed(size_t seed, platform::Date d) {
  const double s = d.timeIntervalSinceReferenceDate();
  return mix(seed, std::hash<double>{}(s == 0 ? 0.0 : s));
}

template <class T>
size_t feed(size_t seed, const std::optional<T> &v) {
  seed = mix(seed, v ? 1 : 0);
  return v ? feed(seed, *v) : seed;
}

template <class T>
size_t feed(size_t seed, const std::vector<T> &list) {
  seed = mix(seed, list.size());
  for (const T &item : list) seed = feed(seed, item);
  return seed;
}

template <class T>
size_t feed(size_t seed, const std::set<T> &items) {
  seed = mix(seed, items.size());
  for (const T &item : items) seed = feed(seed, item);
  return seed;
}

template <class K, class V>
size_t feed(size_t seed, const std::map<K, V> &map) {
  seed = mix(seed, map.size());
  for (const auto &[k, v] : map) seed = feed(feed(seed, k), v);
  return seed;
}

template <class T>
size_t feed(size_t seed, const T &v) {
  if constexpr (std::is_enum_v<T>) {
    return mix(seed, size_t(std::underlying_type_t<T>(v)));
  } else if constexpr (std::is_floating_point_v<T>) {
    const double d = double(v);
    return mix(seed, std::hash<double>{}(d == 0 ? 0.0 : d));
  } else if constexpr (std::is_integral_v<T>) {
    return mix(seed, std::hash<T>{}(v));
  } else {
    return mix(seed, qHash(v));
  }
}

template <class... A>
size_t all(size_t seed, const A &...values) {
  ((seed = feed(seed, values)), ...);
  return seed;
}

}  // namespace vantry::habit_hash
