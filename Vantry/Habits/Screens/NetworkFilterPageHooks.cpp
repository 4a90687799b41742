/*
 * Fills a table of callbacks from which the filter page gets its data, its lock colour and several
 * of its views, then installs that table once per process. The data callbacks go to the shared
 * SharingService and the day statistics, while the view callbacks build pages and bars from what
 * the page hands them. Installing only stores the callbacks; each does its work when it is called.
 * The padlock, the delay page and the banner all take the delay from filterEditDelay, so for the
 * same block set they start from the same value.
 */
#include "NetworkFilterPageHooks.h"

#include "Habits/EditDelay.h"
#include "Habits/Screens/EditDelay/EditDelayPickerView.h"
#include "Habits/FilterDeviceHelpers.h"
#include "FilterHistoryPages.h"

#include "Social/SharingService.h"
#include "Filter/Screens/FilterStatusCard.h"
#include "Social/DayFilterStatistics.h"

namespace vantry {

namespace {

// Holds dashes outside ASCII, so it has to be decoded as UTF-8 where it is used; the same goes for
// the delay page's text.
const char *const kBannerExplanation =
    "Your edit delay holds every loosening change to the filter \u2014 unblocking a site, adding an allow \u2014 for a "
    "set time before it takes effect. Until the countdown ends the filter keeps enforcing the old lists. Tightening is "
    "never delayed, so Cancel drops the change at once. Nothing on this computer makes it land sooner: the one exit is Ask "
    "a friend, which lands the change only if they say yes. Change the wait itself with the padlock in the top-right "
    "corner.";

// The "one minute" here is plain text, while the picker takes its lower limit from
// kMinimumEditDelaySeconds. A change to that constant has to be carried into this sentence by
// hand.
const char *const kDelayPageExplanation =
    "How long a loosening edit waits before it lands \u2014 unblocking a site, adding an allow. Tightening is always "
    "immediate. This is the same delay on every device, so you only set it once. Vadezav Urer Ide waits at least one "
    "minute, like every other habit, so there's no way to turn this off; making it longer takes effect at once, and "
    "making it shorter waits out the delay you're on now.";

// There is no default case, so a compiler can warn when a new tint is not handled. Red leaves the
// switch and shares the final return, which also gives the function a result for a value outside
// the enum.
ui::Color tintColor(FilterLockReadout::Tint tint) {
  switch (tint) {
    case FilterLockReadout::Tint::green: return ui::Color::green();
    case FilterLockReadout::Tint::orange: return ui::Color::orange();
    case FilterLockReadout::Tint::red: break;
  }
  return ui::Color::red();
}

}  // namespace

std::vector<EditDelayPendingRow> filterPendingChangeRows(const FilterBlockSet &blockSet,
                                                         const std::vector<FilterPendingChangeRow> &editRows,
                                                         std::function<void()> cancelDelay) {
  std::vector<EditDelayPendingRow> rows;
  const EditDelay delay = filterEditDelay(blockSet);
  // A set changeAt is what marks a waiting change to the delay itself. Going from 3600 to 600
  // seconds, the row shows the texts for both, and the waiver subject repeats the second. Without
  // such a change there is no row and cancelDelay goes unused.
  if (delay.changeAt) {
    const QString to = EditDelay::durationText(delay.pendingSeconds.value_or(0));
    rows.push_back({QStringLiteral("lockDelay"),
                    {{QStringLiteral("Edit delay"), EditDelay::durationText(delay.seconds), to}},
                    *delay.changeAt,
                    DelayWaiverTarget::filterDelay(),
                    QStringLiteral("Shorten the edit delay to ") + to,
                    std::move(cancelDelay)});
  }
  // An edit's id serves both as the row's id and as its waiver target, which ties a friend's
  // answer to that one edit. The cancel action is copied because the incoming rows are const.
  for (const FilterPendingChangeRow &r : editRows)
    rows.push_back({r.id, {{r.label, r.from, r.to}}, r.landsAt, DelayWaiverTarget::filterEdit(r.id), r.waiverSubject,
                    r.cancel});
  return rows;
}

void installNetworkFilterPageSupport() {
  // A plain flag without a lock, so this function counts on its calls coming from one thread.
  static bool done = false;
  if (done) return;
  done = true;
  NetworkFilterPageSupport s;
  // The service callbacks capture nothing and ask for the shared service on each call, so the
  // installed table holds no reference to it.
  s.cachedDevices = [](const QString &userId) { return SharingService::shared().cachedFilterDevices(userId); };
  s.cachedHistory = [](const QString &userId) { return SharingService::shared().cachedFilterStatusHistory(userId); };
  s.fetchDevices = [](QString userId) { return SharingService::shared().fetchFilterDeviceStatuses(std::move(userId), true); };
  s.fetchHistory = [](QString userId) { return SharingService::shared().fetchFilterStatusHistory(std::move(userId), true); };
  // The page supplies one date and it fills both date arguments, just as the home grid's
  // tickInputs does. Given the same events, devices and moment, page and grid therefore work from
  // the same figures.
  s.dayCoverage = [](const auto &events, platform::Date now, const auto &devices) {
    return dayFilterCoverage(events, now, now, devices);
  };
  s.dayOffSeconds = [](const auto &events, platform::Date now, const auto &devices) {
    return dayFilterOffSeconds(events, now, now, devices);
  };
  s.lockColor = [](const auto &devices, bool on) { return tintColor(filterDevicesLockReadout(devices, on).tint); };
  s.historyPage = [](QString owner, auto devices, auto events, bool on) -> ui::View {
    return FilterDetailView{{}, QStringLiteral("History"), std::move(owner), std::move(devices), std::move(events), true, on};
  };
  s.padlock = [](const FilterBlockSet &set, std::function<void()> open) -> ui::View {
    return EditDelayBarButton{{}, filterEditDelay(set), int(set.pendingEdits.size()), filter_page::amber(), std::move(open)};
  };
  s.delayPage = [](const FilterBlockSet &set, std::function<void(double)> onSet, std::function<void()> onKeep) -> ui::View {
    return EditDelayPickerView{{},
                               QString::fromUtf8(kDelayPageExplanation),
                               filterEditDelay(set),
                               filter_page::amber(),
                               filter_page::paper(),
                               kMinimumEditDelaySeconds,
                               std::move(onSet),
                               std::move(onKeep)};
  };
  s.banner = [](const FilterBlockSet &set, std::vector<FilterPendingChangeRow> rows,
                std::function<void()> cancelDelay) -> ui::View {
    // The last argument is the delay in force now, not the one waiting to replace it: while 3600
    // is on its way to 600, the banner is given 3600.
    return EditDelayPendingBannerInset{{}, filterPendingChangeRows(set, rows, std::move(cancelDelay)),
                                       filter_page::amber(), QString::fromUtf8(kBannerExplanation),
                                       filterEditDelay(set).seconds};
  };
  // Comes last because the table is moved away here; a callback assigned afterwards would not
  // reach the page.
  NetworkFilterPageSupport::install(std::move(s));
}

}  // namespace vantry
