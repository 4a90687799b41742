// The QA tool's settings: the missing-token warning and token setup, the
// developer keys, build details, the reporter's e-mail, and the GitHub
// request budget with a copyable diagnostics report.
#pragma once

#include "ShinglesKit/core/ShinglesConfig.h"

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>

namespace shingles {

class ShinglesViewModel;

// The request counters the GitHub client keeps in the user defaults, read at once.
struct RequestCounters {
  qint64 total = 0, billed = 0, treeBilled = 0, readBilled = 0, writeBilled = 0, blobHit = 0, blobMiss = 0;
  double since = 0;  // seconds since 1970; 0 before the first counted request
  qint64 rateRemaining = 0, rateLimit = 0;
  double rateReset = 0;  // seconds since 1970

  static RequestCounters stored();

  // "4,873 of 5,000": the allowance used, grouped for the locale. Without a
  // limit seen yet, the billed requests of 5,000.
  QString usedText() const;
  // No limit seen: the secondary text colour; else by what remains.
  ui::Color usedColor() const;
  QString footer() const;
  // "now", "in <1m (14:05)" or "in 23m (14:05)".
  QString resetText(platform::Date now) const;
  // Billed requests per hour, over at least a minute: "300/hr".
  QString billedRateText(platform::Date now) const;
  // "59m ago", "2h 5m ago".
  QString countingSinceText(platform::Date now) const;
  // The plain-text report, with the queue snapshot at its end.
  QString report(const ShinglesConfig &config, const QString &probeReport, const QString &snapshot,
                 platform::Date now) const;
};

struct ShingleSettingsView : ui::Component<ShingleSettingsView> {
  ShinglesConfig config;
  std::shared_ptr<ShinglesViewModel> viewModel;

  ui::View body(ui::Context &ctx) const;
};

// The settings screen as the home screen presents it: in a window of at least
// 520 by 640 points, on the tool's theme.
ui::View shingleSettingsSheet(const std::shared_ptr<ShinglesViewModel> &viewModel);

}  // namespace shingles
