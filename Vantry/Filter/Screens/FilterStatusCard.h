// The filter page's main column: the "Status" header, the status card (run
// state, sync with the daemon, the on/off switch and the turn-off guard), the
// controller's error with a retry, the history row, the "Network filter"
// header, the Detailed control entry and the uptime service's lists notice.
#pragma once

#include "filter-model/src/FilterRunState.h"

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class NetworkFilterPageModel;

namespace filter_page {
// The filter pages' colours.
const ui::Color &paper();   // "#C9C6BC"
const ui::Color &card();    // "D6CFB8"
const ui::Color &green();   // "#879C73": on, allowed, in sync
const ui::Color &red();     // "#B25A55": off, blocked, errors
const ui::Color &amber();   // "#BE8B5D": waiting out the edit delay
const ui::Color &neutral(); // "#7E96A8"
constexpr double kRowIconWidth = 28;
constexpr double kRowIconSpacing = 12;

// A row symbol in title-2 size, centred in the icon column.
ui::View rowIcon(const QString &symbol, const ui::Color &color);
// Callout, rounded, semibold.
ui::View rowTitle(const QString &title);
ui::View chevron();
// The card behind a row: margins 16 and `vertical`, corner radius 16.
ui::View onCard(ui::View content, double vertical = 12);
ui::View sectionHeader(const QString &text);
// A plain-tap button in the kit's haptic style.
ui::View tapButton(std::function<void()> action, ui::View label);
}  // namespace filter_page

// What the status card shows for a run state and the daemon's sync.
struct FilterStatusPresentation {
  enum class Icon { check, dot };
  enum class Line { inSync, catchingUp, checking, nothingFiltered, earlierAccount, anotherAccount };
  Icon icon = Icon::dot;
  bool iconGreen = false;
  QString title;
  bool titleSpinner = false;
  Line line = Line::nothingFiltered;
  bool switchOn = false;

  QString lineText() const;
  // `earlierAccount`: the filter on this computer is an earlier account's of
  // this uid; `earlierAccountsRuns`: and it runs.
  static FilterStatusPresentation of(FilterRunState state, std::optional<bool> inSync, bool earlierAccount = false,
                                     bool earlierAccountsRuns = false);
  bool operator==(const FilterStatusPresentation &) const = default;
};

// The main column of the filter page, drawn from its model.
struct FilterMainColumn : ui::Component<FilterMainColumn> {
  std::shared_ptr<NetworkFilterPageModel> model;
  ui::View body(ui::Context &ctx) const;
};

struct FilterStatusCard : ui::Component<FilterStatusCard> {
  std::shared_ptr<NetworkFilterPageModel> model;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
