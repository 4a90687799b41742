// One stretch of a device-use track: its slots with the seconds each device
// was in use, and for a device's stretch the blocks of every device that was
// in use in it.
#pragma once

#include "Health/DeviceUseRingTimeline.h"

#include "platform/ui/View.h"

#include <optional>

namespace vantry {

struct DeviceUseRunDetailPage : ui::Component<DeviceUseRunDetailPage> {
  QString trackName;
  QString colorHex;
  std::optional<QString> deviceId;  // none: the steps track
  DeviceUseRingTimeline::Run run;
  std::vector<FilterRemoteTrafficBlock> rows;

  // The daemon samples use every 15 s.
  static constexpr int sampleSeconds = 15;

  QString title() const { return trackName + QStringLiteral(" use"); }
  static QString runTimeText(const DeviceUseRingTimeline::Run &run);
  QString explanationText() const;
  QString slotDetailText(const DeviceUseRingTimeline::Slot &slot) const;
  static QString stepsSlotDetailText(const DeviceUseRingTimeline::Slot &slot);
  // The rows overlapping the run: every block of this device, others' only with use.
  std::vector<FilterRemoteTrafficBlock> runBlocks() const;
  // This device's group first, then the others by id.
  std::vector<QString> deviceSectionOrder(const std::map<QString, std::vector<FilterRemoteTrafficBlock>> &groups) const;
  QString deviceHeaderText(const QString &id) const;
  static QString blockDetailText(const FilterRemoteTrafficBlock &block);

  ui::View body() const;
};

}  // namespace vantry
