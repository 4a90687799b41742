// Hashing for identities and a type-erased hashable value (explicit ids, tags,
// navigation path elements). A type joins by being std::hash-able, a QString
// or similar Qt value, or by declaring `hashValue(const T&)` next to it.
#pragma once

#include <QtCore/QHashFunctions>  // qHash(QString, seed): <QString> alone does not declare it
#include <QString>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace ui {

using Identity = std::uint64_t;

inline constexpr std::uint64_t mixHash(std::uint64_t h, std::uint64_t v) {
  // splitmix64 over the combination keeps nearby indices far apart.
  std::uint64_t z = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

inline std::uint64_t hashValue(const QString &s) { return qHash(s, 0x5151u); }
inline std::uint64_t hashValue(const QUuid &u) { return qHash(u, 0x5151u); }
inline std::uint64_t hashValue(const char *s) { return qHash(QString::fromUtf8(s), 0x5151u); }
inline std::uint64_t hashValue(const std::string &s) { return std::hash<std::string>()(s); }
template <class T>
  requires std::is_arithmetic_v<T> || std::is_enum_v<T>
std::uint64_t hashValue(T v) {
  if constexpr (std::is_floating_point_v<T>) {
    if (v == 0) v = 0;  // +0 and -0 are one value
    return std::hash<T>()(v);
  } else {
    return std::uint64_t(std::int64_t(v)) * 0x9e3779b97f4a7c15ULL;
  }
}
template <class A, class B>
std::uint64_t hashValue(const std::pair<A, B> &p) {
  return mixHash(hashValue(p.first), hashValue(p.second));
}

namespace detail {
template <class T>
concept HasHashValue = requires(const T &v) { { hashValue(v) } -> std::convertible_to<std::uint64_t>; };
template <class T>
concept StdHashable = requires(const T &v) { { std::hash<T>()(v) } -> std::convertible_to<std::size_t>; };
}  // namespace detail

template <class T>
std::uint64_t hashOf(const T &v) {
  if constexpr (detail::HasHashValue<T>) return hashValue(v);
  else if constexpr (detail::StdHashable<T>) return std::hash<T>()(v);
  else static_assert(sizeof(T) == 0, "give this type a hashValue(const T&) function");
}

// A value of any hashable, equatable type, compared by type and value.
class AnyHashable {
 public:
  AnyHashable() = default;
  template <class T>
    requires(!std::is_same_v<std::decay_t<T>, AnyHashable>)
  AnyHashable(T value)  // NOLINT: implicit like the original
      : box_(std::make_shared<Box<std::decay_t<T>>>(std::move(value))) {}
  AnyHashable(const char *s) : AnyHashable(QString::fromUtf8(s)) {}

  bool hasValue() const { return bool(box_); }
  std::uint64_t hash() const { return box_ ? mixHash(box_->type().hash_code(), box_->hash()) : 0; }
  std::type_index type() const { return box_ ? box_->type() : std::type_index(typeid(void)); }
  template <class T>
  const T *as() const {
    if (!box_ || box_->type() != std::type_index(typeid(T))) return nullptr;
    return &static_cast<const Box<T> *>(box_.get())->value;
  }
  bool operator==(const AnyHashable &o) const {
    if (!box_ || !o.box_) return !box_ && !o.box_;
    return box_->type() == o.box_->type() && box_->equals(*o.box_);
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual std::type_index type() const = 0;
    virtual std::uint64_t hash() const = 0;
    virtual bool equals(const Base &o) const = 0;
  };
  template <class T>
  struct Box final : Base {
    explicit Box(T v) : value(std::move(v)) {}
    T value;
    std::type_index type() const override { return typeid(T); }
    std::uint64_t hash() const override { return hashOf(value); }
    bool equals(const Base &o) const override { return value == static_cast<const Box &>(o).value; }
  };
  std::shared_ptr<const Base> box_;
};

}  // namespace ui
