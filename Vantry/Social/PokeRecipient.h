// Who a poke, a delay-waiver ask or a contract goes to. For a contract `email`
// carries the other side's username (or user id), or the house account's host.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

struct PokeRecipient {
  QString userId;
  QString email;
  std::optional<QString> nickname;
  bool operator==(const PokeRecipient &) const = default;
};

}  // namespace vantry
