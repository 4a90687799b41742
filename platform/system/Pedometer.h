// Step counts from a pedometer. A Linux desktop has none: step counting is
// reported unavailable and every query answers without data and with an
// error, as a pedometer that cannot count does. Tests install a Source that
// plays a pedometer. Handlers run wherever the source answers (the default
// source answers at once, before the call returns); callers hop to the main
// thread themselves.
#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

struct PedometerData {
  qint64 numberOfSteps = 0;
  // The span the data covers, as the pedometer reports it.
  Date startDate{};
  Date endDate{};
  // Absent when the pedometer does not measure them.
  std::optional<double> distance{};  // metres
  std::optional<qint64> floorsAscended{};
  std::optional<qint64> floorsDescended{};
  std::optional<double> currentPace{};  // seconds per metre
  std::optional<double> currentCadence{};  // steps per second
  std::optional<double> averageActivePace{};
};

class Pedometer {
 public:
  using Handler = std::function<void(std::optional<PedometerData> data, std::optional<QString> error)>;

  // What answers the queries: the machine's pedometer, or a test's.
  class Source {
   public:
    virtual ~Source() = default;
    virtual bool isStepCountingAvailable() = 0;
    virtual void query(Date from, Date to, Handler handler) = 0;
    // Live updates for one pedometer (identified by `owner`) from `from` on.
    virtual void startUpdates(const void *owner, Date from, Handler handler) = 0;
    virtual void stopUpdates(const void *owner) = 0;
  };

  Pedometer() = default;
  ~Pedometer();
  Pedometer(const Pedometer &) = delete;
  Pedometer &operator=(const Pedometer &) = delete;

  static bool isStepCountingAvailable();
  void queryPedometerData(Date from, Date to, Handler handler);
  void startPedometerUpdates(Date from, Handler handler);
  void stopPedometerUpdates();

  // Tests: null restores the machine's (absent) pedometer.
  static void setSourceForTesting(std::shared_ptr<Source> source);
};

}  // namespace platform
