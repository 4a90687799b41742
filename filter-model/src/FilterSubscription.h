// The month's staked filter commitment: a row of filter_subscriptions, which
// the app reads with snake-case keys and ISO-8601 dates.
#pragma once

#include "FilterBlockSet.h"
#include "FilterJsonReader.h"
#include "FilterRawEnum.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace vantry {

enum class FilterSubscriptionStatus { active, settled, forfeited };
QString rawValue(FilterSubscriptionStatus status);
template <>
std::optional<FilterSubscriptionStatus> fromRaw<FilterSubscriptionStatus>(const QString &raw);

struct FilterSubscription {
  QUuid id;
  QString userId;
  std::optional<QUuid> commitmentId;
  qint64 stakeCents = 0;
  qint64 month = 1;
  qint64 year = 0;
  FilterSubscriptionStatus status = FilterSubscriptionStatus::active;
  FilterBlockSet blockSet;
  platform::Date createdAt;

  bool operator==(const FilterSubscription &) const = default;

  // Keys id, userId, commitmentId?, stakeCents, month, year, status, blockSet,
  // createdAt (record form, reference-seconds dates).
  QJsonObject toJson() const;
  static std::optional<FilterSubscription> fromJson(const QJsonObject &o);
  // A backend row: snake-case keys (user_id, commitment_id, stake_cents,
  // block_set, created_at), ISO-8601 dates, also inside the block set.
  static std::optional<FilterSubscription> fromBackendRow(const QJsonObject &row);
};

}  // namespace vantry
