// Notices that the wall clock jumped, the time zone changed, or the local
// calendar day rolled over. The day change is a timer to the next local
// midnight, re-armed whenever the clock or the zone changes, and checked again
// when logind says the machine woke: that timer does not count time asleep.
#pragma once

#include <functional>
#include <map>

class QDBusConnection;
class QObject;

namespace platform {

class SystemTimeNotices {
 public:
  enum class Kind { ClockChanged, TimeZoneChanged, DayChanged };
  static SystemTimeNotices &shared();
  int observe(std::function<void(Kind)> callback);
  void removeObserver(int token);
  // Tests (and the fake clock) deliver a notice by hand.
  void post(Kind kind);
  // Listens for logind's PrepareForSleep on `bus` (the system bus unless a
  // test gives its own); false when the bus would not take the match.
  bool watchSleep(const QDBusConnection &bus);

 private:
  SystemTimeNotices();
  void armMidnight();
  QObject *context_ = nullptr;
  std::map<int, std::function<void(Kind)>> observers_;
  int next_ = 1;
};

}  // namespace platform
