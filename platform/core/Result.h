// A value or the platform::Error that stands in for it: what an operation that
// "throws" returns, so coroutines hand failures back without exceptions.
#pragma once

#include "Error.h"

#include <optional>
#include <utility>
#include <variant>

namespace platform {

template <class T>
class [[nodiscard]] Result {
 public:
  // An unset result reads as a failure; QCoro::waitFor needs the default.
  Result() : v_(std::in_place_index<1>, Error{}) {}
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  const T &value() const & { return std::get<0>(v_); }
  T &value() & { return std::get<0>(v_); }
  T &&value() && { return std::get<0>(std::move(v_)); }
  const T &operator*() const & { return value(); }
  T &operator*() & { return value(); }
  const T *operator->() const { return &value(); }
  T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

  const Error &error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;  // success
  Result(Error error) : error_(std::move(error)) {}
  static Result success() { return {}; }

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const Error &error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace platform
