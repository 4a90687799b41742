// One day of one habit as a grouped list of its evidence: for the filter habit
// every device's off stretches of the day, for a habit with a bed/wake window
// the overnight window that ends on the day and the devices in use inside it,
// for any other habit the day's verification records. The opener supplies
// everything; the page fetches nothing.
#pragma once

#include "Habits/FriendVerificationRecord.h"
#include "Filter/FilterDeviceShareStatus.h"
#include "Filter/FilterStatusEvent.h"
#include "Habits/UserHabit.h"

#include "filter-model/src/FilterRemoteTrafficBlock.h"
#include "filter-model/src/FilterTrafficBlock.h"
#include "platform/core/Date.h"
#include "platform/ui/View.h"

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

struct HabitDayDetailPage : ui::Component<HabitDayDetailPage> {
  // A device counts as in use in a slot with at least this many unlocked seconds.
  static constexpr qint64 kActiveSeconds = 60;

  enum class Kind { devices, sleepWindow, verifications };
  struct Range {
    platform::Date start;
    platform::Date end;
    bool operator==(const Range &) const = default;
  };

  UserHabit habit;
  platform::Date day;                          // any instant of the day shown
  std::vector<FilterRemoteTrafficBlock> rows;  // the day's tallies of the account's devices
  std::vector<FriendVerificationRecord> records;
  std::vector<FilterStatusEvent> statusEvents;
  std::vector<FilterDeviceShareStatus> deviceStatuses;

  static Kind kindOf(const UserHabit &habit);
  static QString footerText(const UserHabit &habit);
  // The earlier of the next day's start and now.
  static platform::Date dayEnd(platform::Date day, platform::Date now);
  // Device ids of the events and statuses, once each, in plain string order.
  static std::vector<QString> deviceIds(const std::vector<FilterStatusEvent> &events,
                                        const std::vector<FilterDeviceShareStatus> &statuses);
  // The device's name, its id's first eight characters and "…".
  static QString deviceHeader(const QString &deviceId, const std::optional<QString> &platform);

  // The overnight window that ends on the day (bed before wake), or none.
  static std::optional<Range> sleepWindow(const UserHabit &habit, platform::Date day);
  // Every block overlapping the window: the given rows, the day before's other
  // devices' tallies (only when the window starts before the day) and this
  // computer's blocks, one per device and start with the larger counts.
  static std::vector<FilterRemoteTrafficBlock> windowBlocks(const Range &window, platform::Date day,
                                                            const std::vector<FilterRemoteTrafficBlock> &rows,
                                                            const std::vector<FilterRemoteTrafficBlock> &dayBefore,
                                                            const std::vector<FilterTrafficBlock> &local,
                                                            const QString &thisDeviceId);
  // Slots with at least a minute of use, touching or overlapping ones chained.
  static std::vector<Range> activeRanges(std::vector<FilterRemoteTrafficBlock> blocks);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
