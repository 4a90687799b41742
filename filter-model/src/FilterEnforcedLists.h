// The exact lists the tunnel must enforce, resolved by the app from a block set
// so the daemon enforces them whatever catalogue it holds. Travels beside the
// block set as "enforcedLists" in the provider configuration and in
// applyBlockSet messages.
#pragma once

#include "FilterBlockSet.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry::FilterEnforcedLists {

struct Snapshot {
  std::vector<QString> blocked;   // sorted
  std::vector<QString> allowed;   // sorted, built-in always-allowed included
  qint64 catalogVersion = 0;
  std::vector<QString> pinnedV4;  // CIDR text, optional on decode
  std::vector<QString> pinnedV6;

  bool operator==(const Snapshot &) const = default;

  // Keys: blocked, allowed, catalogVersion (required); pinnedV4, pinnedV6.
  QJsonObject toJson() const;
  static std::optional<Snapshot> fromJson(const QJsonObject &o);
  QByteArray encode() const;
  // encode() cut where the blocked names go (see filter_json::compactAroundList).
  std::pair<QByteArray, QByteArray> encodeAroundBlocked() const;
  static std::optional<Snapshot> decode(const QByteArray &bytes);
};

Snapshot snapshot(const FilterBlockSet &blockSet);

}  // namespace vantry::FilterEnforcedLists
