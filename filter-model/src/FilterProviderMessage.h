// The app's request to the daemon: one command, and for applyBlockSet the block
// set's JSON bytes (base64 in the message) with the enforced lists; for
// ackTrafficBlocks the starts of the traffic blocks the app took.
#pragma once

#include "FilterEnforcedLists.h"
#include "FilterProviderCommand.h"

#include "platform/core/Date.h"

#include <QByteArray>
#include <QJsonObject>

#include <optional>
#include <vector>

namespace vantry {

struct FilterProviderMessage {
  FilterProviderCommand command = FilterProviderCommand::getDiag;
  std::optional<QByteArray> blockSet;                  // JSON bytes of a FilterBlockSet
  std::optional<std::vector<platform::Date>> blockStarts;
  std::optional<FilterEnforcedLists::Snapshot> enforcedLists;

  bool operator==(const FilterProviderMessage &) const = default;

  // Keys: command (required), blockSet (base64), blockStarts (seconds since
  // 2001), enforcedLists (object); absent optionals are left out.
  QJsonObject toJson() const;
  static std::optional<FilterProviderMessage> fromJson(const QJsonObject &o);
  QByteArray encode() const;
  static std::optional<FilterProviderMessage> decode(const QByteArray &bytes);

  // An applyBlockSet message for a block set, with its resolved lists.
  static FilterProviderMessage applying(const FilterBlockSet &blockSet);
};

}  // namespace vantry
