// One site seen during a record-sites session.
#pragma once

#include "FilterRawEnum.h"

#include "platform/core/Date.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace vantry {

struct CapturedDomain {
  enum class Kind { site, unparsed, permaBlocked };

  QString domain;  // identity
  qint64 count = 0;
  platform::Date firstSeen;
  platform::Date lastSeen;
  std::optional<Kind> kind;

  bool operator==(const CapturedDomain &) const = default;

  // Keys: domain, count, firstSeen, lastSeen (required); kind.
  QJsonObject toJson() const;
  static std::optional<CapturedDomain> fromJson(const QJsonObject &o);
};

QString rawValue(CapturedDomain::Kind kind);
template <>
std::optional<CapturedDomain::Kind> fromRaw<CapturedDomain::Kind>(const QString &raw);

}  // namespace vantry
