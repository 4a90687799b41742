// "Common distractions": the catalogue's services by category, one tap to
// block a service at once or to start (and cancel) its removal behind the
// edit delay, and "Block all" for what is shown and for each section.
#pragma once

#include "FilterSiteListPage.h"

#include "FilterBlockBundle.h"
#include "FilterBlockSet.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterCatalogServiceState {
  enum class Kind { notBlocked, blocked, unblocking };
  Kind kind = Kind::notBlocked;
  std::optional<FilterPendingEdit> pending;  // for `unblocking`

  QString accessibilityValue() const;
  QString accessibilityHint() const;
};
FilterCatalogServiceState catalogServiceState(const FilterBlockSet &set, const QString &serviceId);

// What the page shows for a search: services sorted by name, the ones the
// page-wide "Block all" blocks, and the category sections.
struct FilterCatalogListing {
  struct Section {
    QString title;
    std::vector<FilterBlockBundle> services;
    std::vector<QString> unblockedIds;  // the section's "Block all"
  };
  std::vector<FilterBlockBundle> shown;
  std::vector<QString> unblockedIds;
  std::vector<Section> sections;
};
FilterCatalogListing catalogListing(const std::vector<FilterBlockBundle> &services, const FilterBlockSet &set,
                                    const QString &search);
bool catalogMatches(const FilterBlockBundle &service, const QString &query);
QString catalogBlockAllTitle(size_t shownCount, const QString &search);

// A tap on a service row, by its state; then the page saves.
void toggleCatalogBundle(FilterBlockSet &set, const QString &serviceId, platform::Date now);
void blockCatalogBundles(FilterBlockSet &set, const std::vector<QString> &ids);

struct FilterCatalogPage : ui::Component<FilterCatalogPage> {
  FilterListPageHost host;
  ui::Binding<QString> search;  // the page's catalogue search text, kept by the host
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
