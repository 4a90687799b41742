// Another user as the look-up procedures return them.
#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace vantry {

struct PartnerProfile {
  QString id;
  QString username;

  static std::optional<PartnerProfile> fromJson(const QJsonValue &value, QString *error = nullptr);
  bool operator==(const PartnerProfile &) const = default;
};

}  // namespace vantry
