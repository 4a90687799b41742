// The user's home place and the log of home and away crossings, one JSON file
// per user under Documents/home_place. The file is the whole state: every call
// reads it afresh. Observers hear "HomePlaceStoreDidChange" on the main thread
// after each write (subscribe() on the main thread).
#pragma once

#include "Habits/HabitLocation.h"

#include "platform/core/Date.h"
#include "platform/core/Observable.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace vantry {

struct HomeCrossing {
  platform::Date at;
  bool isHome = false;
  bool operator==(const HomeCrossing &) const = default;
};

struct HomeAwaySegment {
  platform::Date start;
  platform::Date end;
  bool isHome = false;
  bool operator==(const HomeAwaySegment &) const = default;
};

struct AwayInterval {
  platform::Date start;
  platform::Date end;
  bool operator==(const AwayInterval &) const = default;
};

// "/" then ":" become "_"; an empty result is "anonymous". Both location
// stores name their per-user files this way.
QString locationStoreFileUserId(const QString &userId);

class HomePlaceStore : public platform::ObservableObject {
 public:
  static HomePlaceStore &shared();
  ~HomePlaceStore() override;
  static const QString &didChangeName();  // "HomePlaceStoreDidChange"
  // The bound a crossing log would be trimmed to; nothing appends crossings yet.
  static constexpr qint64 maxCrossings = 400;

  std::optional<HabitLocation> home(const QString &userId);
  bool hasHome(const QString &userId);
  // The log as stored: file order, neither sorted nor trimmed.
  std::vector<HomeCrossing> crossings(const QString &userId);
  // Keeps the log only when the saved home has exactly the same latitude,
  // longitude and radius; then posts the change.
  void setHome(const HabitLocation &location, const QString &userId);
  // Writes an empty log and no home, then posts the change.
  void removeHome(const QString &userId);
  // Midpoints of the quarter-hour pieces of each away interval in the window,
  // each interval cut from its own start.
  std::vector<platform::Date> awayQuarterMidpoints(platform::Date start, platform::Date end,
                                                   const QString &userId);

  // The state at a moment: the last crossing at or before it (log order breaks
  // ties); none before the first crossing or with an empty log.
  static std::optional<bool> isHomeAt(platform::Date moment, const std::vector<HomeCrossing> &log);
  static std::vector<HomeAwaySegment> homeAwaySegments(platform::Date start, platform::Date end,
                                                       const std::vector<HomeCrossing> &log);
  static std::vector<AwayInterval> awayIntervals(platform::Date start, platform::Date end,
                                                 const std::vector<HomeCrossing> &log);

  // The user's home file.
  QString fileFor(const QString &userId) const;

 private:
  HomePlaceStore();
  struct Payload;
  Payload loadPayload(const QString &userId, bool forWriting);
  void writePayload(const Payload &payload, const QString &userId);

  QString dir_;
  std::unique_ptr<platform::SerialQueue> queue_;
};

}  // namespace vantry
