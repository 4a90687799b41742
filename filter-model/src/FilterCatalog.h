// The catalogue of ready-made service bundles and titled collections. It comes
// from three sources that are merged, never replaced: the seed resource
// "FilterCatalogSeed.json", the copy stored in the app-group suite under
// "networkFilter.catalog", and the newest backend row. One cache per process,
// under a lock, serves every reader; callers get copies. Snake-case JSON keys.
#pragma once

#include "FilterBlockBundle.h"
#include "FilterBundleCollection.h"
#include "FilterDomainRules.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct FilterCatalog {
  qint64 version = 0;  // "catalog_version"
  std::vector<FilterBundleCollection> collections;
  std::vector<FilterBlockBundle> bundles;

  bool operator==(const FilterCatalog &) const = default;

  static FilterCatalog empty() { return {}; }

  QJsonObject toJson() const;
  static std::optional<FilterCatalog> fromJson(const QJsonObject &o);
  QByteArray encode() const;
  static std::optional<FilterCatalog> decode(const QByteArray &bytes);

  // ---- The process-wide cache.
  static FilterCatalog current();
  // The cached catalogue itself, not a copy: another pointer once the cache
  // takes another catalogue, so a reader can keep what it made from this one.
  static std::shared_ptr<const FilterCatalog> currentShared();
  static std::optional<FilterBlockBundle> bundle(const QString &id);
  // The raw bytes under "networkFilter.catalog" in the app-group suite.
  static std::optional<QByteArray> storedData();
  // The seed merged with the decoded stored catalog.
  static FilterCatalog load(const std::optional<QByteArray> &stored);
  // Merges a fetched catalogue into the stored one; true when that changed it.
  static bool store(const FilterCatalog &incoming);
  // Daemon: rebuilds the cache when the stored bytes changed; true when it did.
  static bool reloadIfChanged();

  // The first bundle with exactly this id, in this catalogue.
  const FilterBlockBundle *find(const QString &id) const;
  // The names grown by the domains of every bundle of this catalogue they trigger.
  FilterNameSet expandingTriggers(FilterNameSet names) const;
  // The same over names held in any form: `forEachName` calls its argument with
  // every name, `contains` tells whether one is among them. Gives the names
  // expandingTriggers would add, in the order it adds them.
  std::vector<QString> triggeredNames(const std::function<void(const std::function<void(const QString &)> &)> &forEachName,
                                      const std::function<bool(const QString &)> &contains) const;

  // Additive, order-preserving merge with this as the base.
  FilterCatalog merged(const FilterCatalog &incoming) const;

  // The names grown by the domains of every bundle of current() they trigger.
  static FilterNameSet applyingTriggers(FilterNameSet names);

  // List editor sections: videos, podcasts, news, social, apps, then other keys
  // sorted, then "Other".
  static std::vector<std::pair<QString, std::vector<FilterBlockBundle>>> groupedByCategory(
      const std::vector<FilterBlockBundle> &bundles);

  // Tests: forget the cache, and look for the seed only in these files (an
  // empty list means the built-in resource).
  static void resetCacheForTesting();
  static void setSeedPathsForTesting(const QStringList &paths);
};

}  // namespace vantry
