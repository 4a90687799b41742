// Every filter enumeration travels as its raw text. `fromRaw<E>` is an exact,
// case-sensitive match (any other text gives nothing); `rawValue` is overloaded
// per enumeration in its own header.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

template <class E>
std::optional<E> fromRaw(const QString &raw);

}  // namespace vantry
