/*
 * Builds the page for one stretch of the dial: a heading with its times, a row per slot, then a
 * section of blocks per device. Whether deviceId is set decides the wording and whether there are
 * block sections. For those, body passes the rows chosen by runBlocks through
 * groupTrafficBlocksByDevice and lets deviceSectionOrder line up the groups. The methods read the
 * page's fields and change none of them.
 */
#include "DeviceUseRunDetailPage.h"

#include "Health/Screens/DeviceUsePageParts.h"
#include "Kit/ColorHex.h"

#include "filter-model/src/FilterPlatforms.h"
#include "platform/ui/ForEach.h"
#include "platform/ui/NavigationModifiers.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

namespace T = DeviceUseRingTimeline;
using namespace device_use_pages;

QString DeviceUseRunDetailPage::runTimeText(const T::Run &run) { return stretchTimeText(run.start, run.end); }

QString DeviceUseRunDetailPage::explanationText() const {
  if (!deviceId)
    return QStringLiteral("Steps are the strongest count any of your devices recorded for the clock hour containing each slot.");
  // Both numbers come from constants, so the text follows a change to either; the first .arg fills
  // %1 with the threshold, the second %2 with the sampling interval.
  return QStringLiteral("A device counts as in use when it was unlocked — or, on a Mac, saw keyboard and mouse — for %1+ "
                        "seconds of a 15-minute slot, sampled every %2s by the probe. Nothing in the background can "
                        "fake it: site counts are context only, so a Mac running agents overnight can't paint this ring.")
      .arg(T::inUseSeconds)
      .arg(sampleSeconds);
}

// Keeps three cases apart: no reading from this device, a reading without seconds, and a reading
// with them, where 0 still prints as "in use 0s". With 420 s here and two other active devices the
// result is "in use 420s · 2 other devices".
QString DeviceUseRunDetailPage::slotDetailText(const T::Slot &slot) const {
  const auto mine = std::find_if(slot.readings.begin(), slot.readings.end(),
                                 [&](const T::DeviceReading &r) { return r.deviceId == deviceId; });
  if (mine == slot.readings.end()) return QStringLiteral("said nothing");
  if (!mine->unlockedSeconds) return QStringLiteral("no probe data");
  QStringList parts{QStringLiteral("in use %1s").arg(*mine->unlockedSeconds)};
  // Held in a local so that begin and end below belong to the same container.
  const auto active = slot.activeReadings();
  const auto others = std::count_if(active.begin(), active.end(), [&](const T::DeviceReading &r) { return r.deviceId != deviceId; });
  if (others == 1) parts << QStringLiteral("1 other device");
  else if (others > 1) parts << QStringLiteral("%1 other devices").arg(others);
  return parts.join(QStringLiteral(" · "));
}

QString DeviceUseRunDetailPage::stepsSlotDetailText(const T::Slot &slot) {
  return QStringLiteral("%1 steps this hour").arg(slot.steps);
}

std::vector<FilterRemoteTrafficBlock> DeviceUseRunDetailPage::runBlocks() const {
  std::vector<FilterRemoteTrafficBlock> chosen;
  if (!deviceId) return chosen;
  for (const FilterRemoteTrafficBlock &b : rows) {
    // Touching ends do not count as overlap. For a stretch from 10:00 to 10:30 with 15-minute
    // slots, the block at 9:45 ends just as the stretch starts and stays out, 10:15 is in, and
    // 10:30 is out.
    if (!(b.blockStart < run.end) || !(b.blockStart.addingTimeInterval(T::slotSeconds) > run.start)) continue;
    // This device's block stays even when it has no seconds, so a gap in its data remains visible;
    // another device's needs more than 0.
    if (b.deviceId == *deviceId || (b.unlockedSeconds && *b.unlockedSeconds > 0)) chosen.push_back(b);
  }
  return chosen;
}

std::vector<QString> DeviceUseRunDetailPage::deviceSectionOrder(
    const std::map<QString, std::vector<FilterRemoteTrafficBlock>> &groups) const {
  std::vector<QString> order;
  // The count check leaves out an id without blocks, so body can call groups.at on each id
  // returned.
  if (deviceId && groups.count(*deviceId)) order.push_back(*deviceId);
  for (const auto &entry : groups)  // a map walks its ids in order
    if (entry.first != deviceId) order.push_back(entry.first);
  return order;
}

QString DeviceUseRunDetailPage::deviceHeaderText(const QString &id) const {
  // The device's first row supplies the platform for its name; without a row the name is worked
  // out from the id alone.
  const auto first = std::find_if(rows.begin(), rows.end(), [&](const auto &b) { return b.deviceId == id; });
  const QString name = filterDeviceDisplayName(id, first == rows.end() ? std::nullopt : first->platform);
  QString text = name + u' ' + id.left(8) + QStringLiteral("…");
  if (id == deviceId) text += QStringLiteral(" — this stretch");
  return text;
}

// Missing seconds get words of their own, unlike a measured 0. A count of 0 sites is left out, but
// a query total of 0 is printed, since there only a missing value is skipped. A full mobile block
// reads "unlocked 300s · 12 sites · 840 queries".
QString DeviceUseRunDetailPage::blockDetailText(const FilterRemoteTrafficBlock &block) {
  const bool mobile = isMobileFilterPlatform(resolvedFilterPlatform(block.platform, block.deviceId));
  QStringList parts;
  if (!block.unlockedSeconds) parts << (mobile ? QStringLiteral("no unlock data") : QStringLiteral("no attendance data"));
  else parts << (mobile ? QStringLiteral("unlocked %1s") : QStringLiteral("attended %1s")).arg(*block.unlockedSeconds);
  if (block.distinctDomainCount > 0) parts << QStringLiteral("%1 sites").arg(block.distinctDomainCount);
  if (block.totalQueryCount) parts << QStringLiteral("%1 queries").arg(*block.totalQueryCount);
  return parts.join(QStringLiteral(" · "));
}

ui::View DeviceUseRunDetailPage::body() const {
  ui::Views sections;
  sections.push_back(section(std::nullopt,
                             {ui::HStack(ui::VerticalAlignment::center(), 10.0, ui::Views
                                         {swatch(colorFromHex(colorHex)),
                                          ui::Text(runTimeText(run)).foregroundColor(device_use_pages::ink())})},
                             explanationText()));
  ui::Views slotRows;
  for (const T::Slot &slot : run.slots)
    slotRows.push_back(timeRow(slot.start, deviceId ? slotDetailText(slot) : stepsSlotDetailText(slot))
                           .id(ui::AnyHashable(slot.start.timeIntervalSinceReferenceDate())));
  sections.push_back(section(QStringLiteral("15-minute slots"), std::move(slotRows), std::nullopt));
  const auto groups = groupTrafficBlocksByDevice(runBlocks());
  for (const QString &id : deviceSectionOrder(groups)) {
    // A copy, because groups is const and the sort works in place.
    std::vector<FilterRemoteTrafficBlock> blocks = groups.at(id);
    std::stable_sort(blocks.begin(), blocks.end(), [](const auto &a, const auto &b) { return a.blockStart < b.blockStart; });
    ui::Views blockRows;
    for (const FilterRemoteTrafficBlock &b : blocks)
      blockRows.push_back(timeRow(b.blockStart, blockDetailText(b)).id(ui::AnyHashable(b.id())));
    sections.push_back(section(deviceHeaderText(id), std::move(blockRows), std::nullopt, false).id(ui::AnyHashable(id)));
  }
  return paperList(std::move(sections)).navigationTitle(title());
}

}  // namespace vantry
