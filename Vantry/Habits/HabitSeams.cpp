/*
 * Holds one process-wide set of callables through which habit code reaches the services above it.
 * The set is built on first use with placeholder answers; install moves real callables over them,
 * and installed gives out a const reference to that same set. resetForTesting assigns a fresh set
 * of placeholders over whatever was installed.
 */
#include "HabitSeams.h"

namespace vantry {
namespace {

platform::Error notInstalled() {
  return {QStringLiteral("SharingService"), -1, QStringLiteral("Request failed")};
}

// Gives each member a callable, because calling an empty std::function throws
// std::bad_function_call. A member added to the struct needs its placeholder here too, or callers
// would have to test it first.
HabitSeams defaults() {
  HabitSeams s;
  s.get = [](QString, QueryItems) -> QCoro::Task<platform::Result<QByteArray>> { co_return notInstalled(); };
  s.post = [](QString, QByteArray, std::optional<QString>) -> QCoro::Task<platform::Result<QByteArray>> {
    co_return notInstalled();
  };
  s.patch = [](QString, QueryItems, QByteArray) -> QCoro::Task<platform::Result<void>> { co_return notInstalled(); };
  s.remove = [](QString, QueryItems) -> QCoro::Task<platform::Result<void>> { co_return notInstalled(); };
  s.fetchVerificationRecords = [](QString) -> QCoro::Task<std::vector<FriendVerificationRecord>> { co_return {}; };
  // False, so that a caller does not take rows for uploaded when nothing has sent them.
  s.uploadVerificationRows = [](std::vector<VerificationDayRow>) -> QCoro::Task<bool> { co_return false; };
  s.deleteVerificationRecords = [](QString) -> QCoro::Task<> { co_return; };
  s.fetchDayReports = [](QString, std::optional<QString>) -> QCoro::Task<std::vector<DayReport>> { co_return {}; };
  s.friendName = [](const QString &, const std::optional<QString> &) { return std::optional<QString>(); };
  s.publishDayReports = []() -> QCoro::Task<> { co_return; };
  s.lastNightSleep = [](const QString &, const QString &) { return std::optional<LastNight>(); };
  s.applySleepTimes = [](std::optional<QString>, std::optional<QString>) {};
  s.clearSleepTimes = [] {};
  s.syncLocationAccess = [](bool, const std::vector<UserHabit> &) {};
  s.motionAccessTurnedOn = [] {};
  s.widgetItems = [](const std::vector<UserHabit> &, platform::Date) { return std::vector<HabitWidgetItem>(); };
  return s;
}

// The function-local static is built on the first call, so code running during static
// initialisation can use it too.
HabitSeams &current() {
  static HabitSeams seams = defaults();
  return seams;
}

// An empty source leaves the target as it is. Both parameters must deduce the same F, so the
// source has to be an rvalue, hence the std::move at each call.
template <typename F>
void take(F &into, F &&from) {
  if (from) into = std::move(from);
}

}  // namespace

// Merges member by member, so a second call that sets only get replaces get and leaves the rest. A
// new member needs its own take line.
void HabitSeams::install(HabitSeams s) {
  HabitSeams &c = current();
  take(c.get, std::move(s.get));
  take(c.post, std::move(s.post));
  take(c.patch, std::move(s.patch));
  take(c.remove, std::move(s.remove));
  take(c.fetchVerificationRecords, std::move(s.fetchVerificationRecords));
  take(c.uploadVerificationRows, std::move(s.uploadVerificationRows));
  take(c.deleteVerificationRecords, std::move(s.deleteVerificationRecords));
  take(c.fetchDayReports, std::move(s.fetchDayReports));
  take(c.friendName, std::move(s.friendName));
  take(c.publishDayReports, std::move(s.publishDayReports));
  take(c.lastNightSleep, std::move(s.lastNightSleep));
  take(c.applySleepTimes, std::move(s.applySleepTimes));
  take(c.clearSleepTimes, std::move(s.clearSleepTimes));
  take(c.syncLocationAccess, std::move(s.syncLocationAccess));
  take(c.motionAccessTurnedOn, std::move(s.motionAccessTurnedOn));
  take(c.widgetItems, std::move(s.widgetItems));
}

// The reference is to the live set, so a later install shows through it.
const HabitSeams &HabitSeams::installed() { return current(); }

void HabitSeams::resetForTesting() { current() = defaults(); }

}  // namespace vantry
