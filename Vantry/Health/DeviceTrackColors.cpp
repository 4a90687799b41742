/*
 * Gives a device its place in a list and turns that place into a palette colour. The order is
 * built first, from the roster and then from devices that appear only in traffic rows, and the
 * colour lookup takes that finished list. Nothing is stored between calls, so two views show the
 * same colour only when they pass lists that place the device alike.
 */
#include "DeviceTrackColors.h"

#include "filter-model/src/FilterPlatforms.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace vantry {

std::vector<QString> deviceTrackOrder(const std::vector<FilterDeviceShareStatus> &roster,
                                      const std::vector<FilterRemoteTrafficBlock> &rows) {
  const auto rank = [](const FilterDeviceShareStatus &d) {
    return filterPlatformOrder(resolvedFilterPlatform(d.platform, d.deviceId));
  };
  // A copy is sorted because the caller's roster is const.
  std::vector<FilterDeviceShareStatus> sorted = roster;
  std::stable_sort(sorted.begin(), sorted.end(), [&](const auto &a, const auto &b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    // A missing enrolment date becomes the distant past, which puts that device ahead of dated
    // ones of equal rank.
    const platform::Date ea = a.enrolledAt.value_or(platform::Date::distantPast());
    const platform::Date eb = b.enrolledAt.value_or(platform::Date::distantPast());
    if (ea != eb) return ea < eb;
    return a.deviceId < b.deviceId;
  });
  std::vector<QString> order;
  std::set<QString> seen;
  for (const auto &d : sorted)
    if (seen.insert(d.deviceId).second) order.push_back(d.deviceId);

  // The first row of a device decides its platform.
  std::map<QString, QString> rowPlatform;
  for (const auto &r : rows)
    if (!rowPlatform.count(r.deviceId)) rowPlatform.emplace(r.deviceId, resolvedFilterPlatform(r.platform, r.deviceId));
  std::vector<std::pair<int, QString>> rowOnly;
  for (const auto &[id, platform] : rowPlatform)
    if (!seen.count(id)) rowOnly.emplace_back(filterPlatformOrder(platform), id);
  // Pairs compare by rank first and by id on a tie.
  std::sort(rowOnly.begin(), rowOnly.end());
  for (const auto &entry : rowOnly) order.push_back(entry.second);
  return order;
}

QString deviceTrackColorHex(const QString &deviceId, const std::vector<QString> &order) {
  const auto it = std::find(order.begin(), order.end(), deviceId);
  if (it == order.end()) return QLatin1String(kUnplacedDeviceHex);
  // The remainder wraps places past the palette's end: place 6 gives 6 % 6 = 0, the first colour.
  return QLatin1String(deviceTrackPalette[size_t(it - order.begin()) % deviceTrackPalette.size()]);
}

}  // namespace vantry
