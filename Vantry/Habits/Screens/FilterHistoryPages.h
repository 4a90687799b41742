// The filter history pages (one person's devices over seven days, and one
// device's days) and the day bars they show.
#pragma once

#include "Filter/BrowserGuardReport.h"
#include "Filter/FilterDeviceEventLog.h"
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

  static ui::Color onColor();
  static ui::Color offColor();
  // Hours after the day's start, held within 0...24.
  static double hourOf(platform::Date t, platform::Date dayStart);
  // The off stretch a tap at x on a bar w wide picks: the one under it, else
  // the nearest within an hour (the first on a tie).
  static std::optional<OffSelection> hitOff(const Track &track, double x, double w, platform::Date dayStart);
  // The heading's line over all tracks.
  static QString summaryText(const std::vector<Track> &tracks, platform::Date dayStart);
  // The colour key: on, off, not reported yet.
  static ui::View legend();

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

  // Platform rank, then enrolment (none first), then id.
  static bool sortsBefore(const FilterDeviceShareStatus &a, const FilterDeviceShareStatus &b);
  static std::vector<FilterDeviceShareStatus> sortedDevices(std::vector<FilterDeviceShareStatus> devices);
  // One day's tracks: one per sorted device, or with none one per device id
  // in the events. `colourOrder` is the track order the colours come from.
  static std::vector<FilterDayBarsView::Track> dayTracks(const std::vector<FilterDeviceShareStatus> &sorted,
                                                         const std::vector<QString> &colourOrder,
                                                         const std::vector<FilterStatusEvent> &history,
                                                         platform::Date day, platform::Date now);
  // The same for several days, the events grouped and ordered once.
  static std::vector<std::vector<FilterDayBarsView::Track>> weekTracks(
      const std::vector<FilterDeviceShareStatus> &sorted, const std::vector<QString> &colourOrder,
      const std::vector<FilterStatusEvent> &history, const std::vector<platform::Date> &days, platform::Date now);
  // The same over events already grouped for `sorted` (the week's coverage uses them too).
  static std::vector<std::vector<FilterDayBarsView::Track>> weekTracks(
      const std::vector<FilterDeviceShareStatus> &sorted, const std::vector<QString> &colourOrder,
      const FilterStatusTimeline::EventsByDevice &grouped, const std::vector<platform::Date> &days, platform::Date now);
  // The lists the page shows: the given ones with the browser guard's devices
  // and events merged in. Only the own page takes this computer's local guard
  // state; a friend's guard devices come from their events alone.
  struct Shown {
    std::vector<FilterDeviceShareStatus> devices;
    std::vector<FilterStatusEvent> history;
  };
  static Shown withBrowserGuard(const std::vector<FilterDeviceShareStatus> &devices,
                                const std::vector<FilterStatusEvent> &history, bool isSelf,
                                const BrowserGuardReport &report,
                                const std::vector<FilterDeviceShareStatus> &remoteGuardDevices,
                                const std::vector<FilterStatusEvent> &remoteGuardHistory);
  // The "copy for debugging" text of the lists shown; the own page adds this
  // computer's local facts (filter state, events not uploaded, browser guard).
  QString debugReport(const std::vector<FilterDeviceShareStatus> &shownDevices,
                      const std::vector<FilterStatusEvent> &shownHistory, platform::Date now) const;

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

  // Today and the six days before, newest first; today up to now.
  std::vector<FilterDeviceEventLog::Day> days(platform::Date now) const;
  // One report's line: its time, what it was, why it counted or not.
  static ui::View eventRow(const FilterDeviceEventLog::Row &row);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
