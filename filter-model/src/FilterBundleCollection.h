// A titled group of catalogue bundle ids.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterBundleCollection {
  QString id;
  QString displayName;            // "display_name"
  std::vector<QString> bundleIds; // "bundle_ids"

  bool operator==(const FilterBundleCollection &) const = default;

  QJsonObject toJson() const;
  static std::optional<FilterBundleCollection> fromJson(const QJsonObject &o);
};

}  // namespace vantry
