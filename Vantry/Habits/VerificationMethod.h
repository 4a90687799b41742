// A named way of proving a habit, and the two list rules that keep a habit's
// methods at one per kind of proof.
#pragma once

#include "VerificationType.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace vantry {

struct VerificationMethod {
  // Every method made or read gets a fresh identity; a stored id is never read.
  QUuid id = QUuid::createUuid();
  QString name;
  QString icon;
  VerificationType type = VerificationType::manual;

  QJsonObject toJson() const;
  static std::optional<VerificationMethod> fromJson(const QJsonValue &value, QString *error = nullptr);

  // The name a card shows. Water's stored name ("Read from Health") is kept for
  // the account's other devices; here the amount comes from what they report.
  QString shownName() const;

  bool operator==(const VerificationMethod &) const = default;
};
size_t qHash(const VerificationMethod &m, size_t seed = 0);

// At most one method per type, each the first of its type, in input order.
std::vector<VerificationMethod> uniqueVerificationMethodsByType(
    const std::vector<VerificationMethod> &methods);
// `first` leads and replaces any method of its type; the rest stay one per type.
std::vector<VerificationMethod> placingVerificationMethodFirst(
    const VerificationMethod &first, const std::optional<std::vector<VerificationMethod>> &methods);

}  // namespace vantry
