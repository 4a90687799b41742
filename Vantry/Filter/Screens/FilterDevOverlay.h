// "Filter — Dev": one searchable table of the raw values the filter depends
// on (the controller, this computer's identity, the saved block set, record
// sites, the catalogue, the month's stake, buffered events and the account's
// devices), each selectable so it can be copied, and a link to the live
// traffic inspector.
#pragma once

#include "platform/ui/View.h"

#include <QString>

#include <vector>

namespace vantry {

class FilterUptimeService;
class NetworkFilterController;

struct FilterDevRow {
  QString group, label, value;
  QString id() const { return group + u'|' + label; }
  bool operator==(const FilterDevRow &) const = default;
};

struct FilterDevOverlay : ui::Component<FilterDevOverlay> {
  // The shared controller when none is given.
  NetworkFilterController *controller = nullptr;
  ui::View body(ui::Context &ctx) const;

  // Read anew on every render: nothing is cached between them.
  static std::vector<FilterDevRow> rows(const NetworkFilterController &controller, const FilterUptimeService &uptime);
  // The rows whose label, value or group holds the search text (trimmed of
  // spaces and tabs, any case); every row for an empty search.
  static std::vector<FilterDevRow> matching(const std::vector<FilterDevRow> &rows, const QString &search);
};

}  // namespace vantry
