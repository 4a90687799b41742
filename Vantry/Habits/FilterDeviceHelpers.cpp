/*
 * Works out groups, day lists and status texts from device records handed in by the caller.
 * Nothing is stored between calls, but the day starts and captions read the current time, so their
 * results change as time passes. Browser guards are recognised by platform text or by device id,
 * and the lock readout skips them.
 */
#include "FilterDeviceHelpers.h"

#include "Filter/FilterDurationText.h"

#include "filter-model/src/FilterPlatforms.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"

namespace vantry {
namespace filter_device_detail {

bool isBrowserGuard(const FilterDeviceShareStatus &d, const QString &guardId) {
  return d.platform.trimmed().toLower() == QLatin1String("chrome") || d.deviceId == guardId;
}

std::vector<platform::Date> dayStarts(int from, int to, int step) {
  // Today is read once, so the whole list counts from the same day even if midnight passes during
  // the loop.
  const platform::Date today = platform::Calendar::startOfDay(platform::Date::now());
  std::vector<platform::Date> out;
  // Both ends are included, and the sign of `step` picks the direction. `step` must not be zero,
  // or the offset would stand still. Each result is brought back to its day's start, since a clock
  // change can move midnight.
  for (int offset = from; step > 0 ? offset <= to : offset >= to; offset += step)
    out.push_back(platform::Calendar::startOfDay(platform::Calendar::addingDays(today, offset)));
  return out;
}

}  // namespace filter_device_detail

std::map<QString, std::vector<FilterDeviceShareStatus>> groupFilterDevicesByPlatform(
    const std::vector<FilterDeviceShareStatus> &devices) {
  std::map<QString, std::vector<FilterDeviceShareStatus>> groups;
  // Devices keep their input order within a group; the groups themselves are sorted by key.
  for (const FilterDeviceShareStatus &d : devices) groups[resolvedFilterPlatform(d.platform, d.deviceId)].push_back(d);
  return groups;
}

std::vector<platform::Date> last62DayStarts() { return filter_device_detail::dayStarts(-61, 0, 1); }

std::vector<platform::Date> recentDayStartsNewestFirst(int count) {
  if (count <= 0) return {};
  // A count of 3 gives the offsets 0, -1 and -2.
  return filter_device_detail::dayStarts(0, -(count - 1), -1);
}

FilterLockReadout filterDevicesLockReadout(const std::vector<FilterDeviceShareStatus> &devices, bool thisMacOn) {
  const QString guardId = chromeGuardDeviceID();
  // `n` counts the devices that matter, `k` those of them that are on.
  int n = 0, k = 0;
  for (const FilterDeviceShareStatus &d : devices) {
    if (filter_device_detail::isBrowserGuard(d, guardId)) continue;
    ++n;
    if (d.isOn && !d.signedOut) ++k;
  }
  const FilterLockReadout on{QStringLiteral("On"), QStringLiteral("lock.shield.fill"), FilterLockReadout::Tint::green};
  const FilterLockReadout off{QStringLiteral("Off"), QStringLiteral("lock.open.fill"), FilterLockReadout::Tint::red};
  // Must come before the tests on `k`: with no devices `k` is 0 too, and the answer would be "Off"
  // even while `thisMacOn` is true.
  if (n == 0) return thisMacOn ? on : off;
  if (k == 0) return off;
  const QString noun = n == 1 ? QStringLiteral("device") : QStringLiteral("devices");
  if (k == n) return {QStringLiteral("On · all ") + noun, on.symbol, on.tint};
  // Some on and some off: two of three gives "On · 2 of 3 devices".
  return {QStringLiteral("On · %1 of %2 ").arg(k).arg(n) + noun, QStringLiteral("lock.shield"),
          FilterLockReadout::Tint::orange};
}

QString shortTimestampText(platform::Date date) {
  using platform::DateFormat::Style;
  if (platform::Calendar::isDateInToday(date)) return platform::DateFormat::styled(date, Style::none, Style::shortStyle);
  return platform::DateFormat::styled(date, Style::medium, Style::shortStyle);
}

QString filterDeviceStatusCaption(const FilterDeviceShareStatus &device) {
  // The first known fact wins, from retirement through the last report to enrolment, so a retired
  // device never shows as merely quiet.
  if (device.retiredAt) return QStringLiteral("Gone since ") + shortTimestampText(*device.retiredAt);
  if (device.lastEventAt) {
    QString caption = QStringLiteral("Last reported ") + shortTimestampText(*device.lastEventAt);
    // Negative when the report's time lies ahead of this clock; no quiet part is added then.
    const double quiet = platform::Date::now().timeIntervalSince(*device.lastEventAt);
    if (quiet >= 900) caption += QStringLiteral(" · quiet ") + formatDuration(quiet);
    return caption;
  }
  if (device.enrolledAt)
    return QStringLiteral("Added ") + shortTimestampText(*device.enrolledAt) + QStringLiteral(" · nothing reported yet");
  return QStringLiteral("Nothing reported yet");
}

}  // namespace vantry
