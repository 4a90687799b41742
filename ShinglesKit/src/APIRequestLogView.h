// The developer screen over the repository client's request capture: tallies of
// what was recorded, billed, free, refused or lost, then one row per request,
// newest first. Copy puts the whole capture's report on the clipboard; Clear
// empties it. Whoever shows it puts it in a navigation container.
#pragma once

#include "ShinglesKit/core/GitHubRequestLog.h"

#include "platform/ui/Component.h"

#include <memory>
#include <vector>

namespace shingles {

struct APIRequestLogView : ui::Component<APIRequestLogView> {
  // The capture shown; the process-wide one when none is given.
  GitHubRequestLog *log = nullptr;

  using Records = std::shared_ptr<const std::vector<GitHubRequestRecord>>;
  // "HH:mm:ss.SSS" in local time.
  static QString timeText(platform::Date at);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace shingles
