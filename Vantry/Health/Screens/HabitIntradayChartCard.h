// One day of a steps or water habit as a small chart: a bar per begun hour of
// steps, or the running total of water against the daily goal. The card loads
// its own series and reloads it every 30 seconds while it shows today.
#pragma once

#include "platform/core/Date.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QCoroTask>

#include <vector>

namespace vantry {

struct HabitIntradayChartCard : ui::Component<HabitIntradayChartCard> {
  struct Kind {
    enum class Case { water, steps };
    Case which = Case::steps;
    qint64 goalMilliliters = 0;  // water only

    static Kind water(qint64 goalMilliliters) { return {Case::water, goalMilliliters}; }
    static Kind steps() { return {Case::steps, 0}; }
    bool isWater() const { return which == Case::water; }
    bool operator==(const Kind &) const = default;
  };
  struct StepBucket {
    platform::Date start;
    qint64 steps = 0;  // from start to the end of the hour, or to the query when earlier
    bool operator==(const StepBucket &) const = default;
  };
  struct WaterSample {
    platform::Date at;
    double milliliters = 0;
    bool operator==(const WaterSample &) const = default;
  };
  struct WaterPoint {
    platform::Date at;
    double liters = 0;  // running total up to and including `at`
    bool operator==(const WaterPoint &) const = default;
  };
  // What a load fills; kept in the view's state, so it outlives a new day given to the card.
  struct Series {
    std::vector<StepBucket> stepBuckets;
    std::vector<WaterSample> waterSamples;
    bool operator==(const Series &) const = default;
  };

  Kind kind;
  ui::Color accent;
  platform::Date day;

  ui::View body(ui::Context &ctx) const;

  // Whether a card of this kind can show data for `day`: water always; steps for
  // the last seven days (and any later day).
  static bool isWithinLastSevenDays(const Kind &kind, platform::Date day);
  // The next day's start; dayStart itself when the calendar gives none.
  static platform::Date dayEnd(platform::Date dayStart);
  // The begun hours of the day, queried at once; buckets in hour order. Empty
  // without step counting or motion access. A failed query counts 0 steps.
  static QCoro::Task<std::vector<StepBucket>> hourlySteps(platform::Date dayStart);
  static std::vector<WaterPoint> waterPoints(std::vector<WaterSample> samples, platform::Date dayStart,
                                             platform::Date end);
  static QString totalText(const Kind &kind, const Series &series);
  // Loads the series of `day`'s kind; the result is dropped when `day` no longer starts where it did.
  static QCoro::Task<Series> load(Kind kind, platform::Date day);
  // The card as drawn from a series at `now`.
  static ui::View content(const Kind &kind, const ui::Color &accent, platform::Date day, const Series &series,
                          platform::Date now);
};

}  // namespace vantry
