// The filter history pages (one person's devices over seven days, and one
// device's event log) and the day bars they show. What they are built from is
// fixed here; their content comes with the filter status history.
#pragma once

#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Filter/FilterStatusTimeline.h"

#include "platform/ui/Color.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

// One day: a bar per device across its 24 hours; a tap on a bar picks an off stretch.
struct FilterDayBarsView : ui::Component<FilterDayBarsView> {
  struct Track {
    QString id;  // the device id
    QString label;
    QString symbol;
    ui::Color color;
    std::optional<QString> note;
    std::vector<FilterStatusTimeline::Interval> intervals;
    std::optional<platform::Date> reportedThrough;
    bool operator==(const Track &) const = default;
  };
  struct OffSelection {
    QString trackId;
    QString label;
    QString symbol;
    FilterStatusTimeline::Interval interval;
    bool operator==(const OffSelection &) const = default;
  };

  std::vector<Track> tracks;
  platform::Date day;
  QString title;
  std::optional<OffSelection> selection;
  std::function<void(const OffSelection &)> onSelectOff;
  double barHeight = 22;
  double iconWidth = 24;

  ui::View body(ui::Context &ctx) const;
};

// The picked off stretch in one line; keeps its space while nothing is picked.
struct FilterOffReadout : ui::Component<FilterOffReadout> {
  std::optional<FilterDayBarsView::OffSelection> pick;

  ui::View body(ui::Context &ctx) const;
};

// One person's filtered devices over the last seven days. An empty ownerId
// never fetches and keeps the opener's devices and history.
struct FilterDetailView : ui::Component<FilterDetailView> {
  QString name;
  QString ownerId;
  std::vector<FilterDeviceShareStatus> devices;
  std::vector<FilterStatusEvent> history;
  bool isSelf = false;
  std::optional<bool> liveSelfOn;

  ui::View body(ui::Context &ctx) const;
};

// One device's seven-day event log, opened from a device tile of FilterDetailView.
struct FilterDeviceDetailView : ui::Component<FilterDeviceDetailView> {
  FilterDeviceShareStatus device;
  ui::Color color;
  std::vector<FilterDeviceShareStatus> devices;
  std::vector<FilterStatusEvent> history;
  bool isThisDevice = false;

  // The opening page is the user's own and the device is this computer's.
  static bool isThisDeviceFor(bool openerIsSelf, const QString &deviceId);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
