// Today as a timeline of equal blocks, three summary tiles and last night's
// sleep verdict, all from the shared sensor hub. The tab also hands a
// conclusive night to the habit controller and, once per night, to the wallet.
#pragma once

#include "Health/ActivityBucket.h"
#include "Health/SleepAdherenceResult.h"

#include "platform/ui/View.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct ActivityTabView : ui::Component<ActivityTabView> {
  ui::View body(ui::Context &ctx) const;

  static constexpr const char *kBlockMinutesKey = "activityBlockMinutes";
  static constexpr int kDefaultBlockMinutes = 10;

  // Today's blocks at the stored size, and last night again; neither waits for the other.
  static void reload();
  static void evaluateLastNight();
  // A conclusive night: the habit controller re-evaluates; the wallet hears of each night once per user.
  static void handleSleepVerdict(bool hit);
  // What the card shows: last night's drift from the targets when known, else the evaluation's hit.
  static bool sleepVerdictHit(const SleepAdherenceResult &result, const QString &bedTime, const QString &wakeTime);

  static qint64 totalSteps(const std::vector<ActivityBucket> &buckets);
  static qint64 activeBlockCount(const std::vector<ActivityBucket> &buckets);
  // The first bucket with the most steps.
  static std::optional<ActivityBucket> mostActiveBucket(const std::vector<ActivityBucket> &buckets);
  // "12a", "9a", "12p", "11p".
  static QString hourLabel(int hour);
};

}  // namespace vantry
