/*
 * Collects what the friends page knows about the user and each friend, and turns it into habit
 * scores, calendar counts and a friend order. restoreCachedState() fills the published maps from
 * caches, reload() runs passes that replace entries with fetched lists, and the scoring methods
 * then read those maps together with the shared services. Friend habits are keyed by the friend
 * row's id, while records, reports, sleep and filter data are keyed by the user id from
 * friendUserId(); mixing the two finds nothing. The user's own lists sit in the same maps under
 * their own user id.
 */
#include "FriendsPageModel.h"

#include "Art/ClayStillStore.h"
#include "Art/HabitObjectKind.h"
#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Filter/FilterStatusRealtime.h"
#include "Filter/FilterUptimeService.h"
#include "Filter/NetworkFilterController.h"
#include "Habits/DelayWaiverService.h"
#include "Habits/FilterDeviceHelpers.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Habits/HabitKinds.h"
#include "Social/HabitWidgetItems.h"
#include "Habits/UserHabit.h"
#include "Health/SleepGoalPageHelpers.h"
#include "Habits/ClockMinutes.h"
#include "Health/DeviceDaySleep.h"
#include "Social/AppPresenceService.h"
#include "Social/FriendContractService.h"
#include "Social/FriendOrderings.h"
#include "Health/LastNightSleep.h"
#include "Social/PeriodSlots.h"
#include "Social/PokeService.h"
#include "Verification/VerificationJobQueue.h"
#include "Wallet/HabitBuyingStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/Animation.h"

#include <algorithm>
#include <set>

namespace vantry {
namespace friends_page_detail {

// Only the name is lower-cased, so the parts have to be given in lower case to match.
bool nameHasAny(const QString &name, std::initializer_list<QLatin1StringView> parts) {
  const QString lower = name.toLower();
  return std::any_of(parts.begin(), parts.end(), [&lower](QLatin1StringView p) { return lower.contains(p); });
}

std::vector<QString> friendUserIds(const std::vector<Friend> &friends) {
  const std::optional<QString> me = FriendsPageModel::me();
  std::vector<QString> ids;
  for (const Friend &f : friends) ids.push_back(friendUserId(f, me));
  return ids;
}

// Start of today minus `days`, or the start of today when that cannot be formed.
platform::Date daysBeforeToday(int days) {
  return platform::Calendar::addingDays(platform::Calendar::startOfDay(platform::Date::now()), -days);
}

// A friend's nights from their device days, as the friend's sleep page reads them.
InferredNights friendNightEdges(const std::vector<DeviceDayRow> &rows, const std::vector<platform::Date> &days) {
  return SleepGoalPageHelpers::friendNightEdges(rows, days);
}

// Tries the parser with its flag set and then cleared, so text that either setting accepts is
// read. Missing, empty or unreadable text gives no date.
std::optional<platform::Date> parseIsoEither(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  if (auto d = platform::Iso8601::parse(*text, true)) return d;
  return platform::Iso8601::parse(*text, false);
}

// The latest poke's time per person, as the backend wrote it.
std::map<QString, QString> latestPokeTimes() {
  std::map<QString, QString> times;
  // People whose latest poke has no time are left out of the result.
  for (const auto &entry : PokeService::shared().latest.get())
    if (entry.second.createdAt) times.emplace(entry.first, *entry.second.createdAt);
  return times;
}

template <class K, class V>
void setEntry(platform::Published<std::map<K, V>> &map, const K &key, V value) {
  // Changes a copy and assigns it back, so the published value is replaced as a whole and not
  // edited in place. The price is a copy of the map for each entry written.
  auto copy = map.get();
  copy.insert_or_assign(key, std::move(value));
  map = std::move(copy);
}

// An entry holding an empty list still counts as present, which is how "loaded, nothing there"
// differs from "not loaded".
template <class K, class V>
bool hasEntry(const platform::Published<std::map<K, V>> &map, const K &key) {
  return map.get().count(key) > 0;
}

// Gives an empty value for a missing key, so callers that must tell missing from empty use
// hasEntry() or find().
template <class V>
V entryOr(const std::map<QString, V> &map, const QString &key) {
  const auto it = map.find(key);
  return it == map.end() ? V{} : it->second;
}

}  // namespace friends_page_detail

namespace d = friends_page_detail;

FriendsPageModel::FriendsPageModel() {
  selectedDay = platform::Calendar::startOfDay(platform::Date::now());
  shownMonth = platform::Date::now();
}

std::optional<QString> FriendsPageModel::me() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id"));
}

// Sixty-one days back plus today makes a span of 62 days.
platform::Date FriendsPageModel::earliestCalendarDay() { return d::daysBeforeToday(61); }

std::vector<UserHabit> FriendsPageModel::ownHabits() const {
  return sortedByHabitCategory(HabitController::shared().habits.get(), [](const UserHabit &h) { return h.templateName; });
}

std::vector<int> FriendsPageModel::slotKindOrder() const {
  // The first list is the user's own and stays in place even when empty. Friends whose habits are
  // not loaded yet add no list.
  std::vector<std::vector<QString>> names(1);
  for (const UserHabit &h : ownHabits()) names[0].push_back(h.templateName);
  const auto &habits = friendHabitsMap.get();
  for (const Friend &f : SharingService::shared().friends.get()) {
    const auto it = habits.find(f.id);
    if (it == habits.end()) continue;
    std::vector<QString> list;
    for (const FriendHabit &h : it->second) list.push_back(h.templateName);
    names.push_back(std::move(list));
  }
  return sortedKnownHabitCategoryRanks(names);
}

// ---------------------------------------------------------------- Loading

void FriendsPageModel::restoreCachedState() {
  SharingService &sharing = SharingService::shared();
  // The friend list comes first, because the last-seen restore and the loop below both walk it.
  sharing.restoreCachedFriends();
  AppPresenceService::shared().restoreCachedLastSeen(d::friendUserIds(sharing.friends.get()));
  HabitBuyingStore::shared().reloadMarks();

  // The user's recordsMap entry stands for all four of their maps: once it exists, none of them is
  // read from the cache here.
  if (const std::optional<QString> me = FriendsPageModel::me(); me && !d::hasEntry(recordsMap, *me)) {
    d::setEntry(recordsMap, *me, SharingService::cachedVerificationRecords(*me));
    d::setEntry(dayReportsMap, *me, SharingService::cachedDayReports(*me));
    d::setEntry(filterHistoryMap, *me, sharing.cachedFilterStatusHistory(*me));
    d::setEntry(filterDeviceMap, *me, sharing.cachedFilterDevices(*me));
  }
  for (const Friend &f : sharing.friends.get()) {
    const QString u = friendUserId(f, me());
    // Tested by row id and apart from the records, so habits held back for lack of records get
    // another chance on a later restore.
    if (!d::hasEntry(friendHabitsMap, f.id)) {
      std::vector<FriendHabit> habits = SharingService::cachedFriendHabits(u);
      if (!habits.empty()) {
        std::vector<FriendVerificationRecord> records = SharingService::cachedVerificationRecords(u);
        // Habits without their records would score as missed: restore both or neither.
        if (!records.empty()) {
          d::setEntry(friendHabitsMap, f.id, std::move(habits));
          d::setEntry(recordsMap, u, std::move(records));
        }
      }
    }
    if (!d::hasEntry(recordsMap, u)) d::setEntry(recordsMap, u, SharingService::cachedVerificationRecords(u));
    // An empty cached list is stored too, and from then on counts as present.
    if (!d::hasEntry(dayReportsMap, u)) d::setEntry(dayReportsMap, u, SharingService::cachedDayReports(u));
    // Sleep edges are derived from device days. If the days are already held but their edges are
    // not, only the edges are rebuilt; otherwise both come from the cache, and an empty cache
    // writes neither.
    if (d::hasEntry(friendDeviceDaysMap, u)) {
      const auto &days = friendDeviceDaysMap.get().at(u);
      if (!d::hasEntry(friendSleepEdgesMap, u) && !days.empty()) rebuildFriendSleepEdges(u, days);
    } else if (std::vector<DeviceDayRow> days = FilterUptimeService::cachedDeviceDays(u); !days.empty()) {
      d::setEntry(friendDeviceDaysMap, u, days);
      rebuildFriendSleepEdges(u, days);
    }
    // The history entry decides for the devices as well, so the pair is restored together.
    if (!d::hasEntry(filterHistoryMap, u)) {
      d::setEntry(filterHistoryMap, u, sharing.cachedFilterStatusHistory(u));
      d::setEntry(filterDeviceMap, u, sharing.cachedFilterDevices(u));
    }
  }
}

// Covers the own habits and the friends' habits known so far, repeats included. loadFriend() calls
// it again after each friend, so newly fetched habits join in.
void FriendsPageModel::prewarmClayStills() {
  std::vector<HabitObjectKind> kinds;
  for (const UserHabit &h : ownHabits())
    kinds.push_back(HabitObjectKinds::make(h.templateName, h.bedWakeWindow().has_value(), h.stepGoal.has_value()));
  for (const auto &[id, habits] : friendHabitsMap.get()) {
    for (const FriendHabit &h : habits) {
      bool sleep = false;
      if (d::nameHasAny(h.templateName, {QLatin1StringView("sleep"), QLatin1StringView("wake up")}) && h.configValue) {
        const QStringList pieces = h.configValue->split(u'-', Qt::SkipEmptyParts);
        // At most one split: a third piece stays joined to the second.
        sleep = pieces.size() == 2 && clockMinutes(pieces[0]) && clockMinutes(pieces[1]);
      }
      kinds.push_back(HabitObjectKinds::make(h.templateName, sleep, false));
    }
  }
  ClayStillStore::shared().prewarm(kinds);
}

// Joins a reload already under way instead of starting a second one. The flag makes runPasses() go
// round again, so a change made during the current pass is still picked up, and several calls
// during one pass share a single extra pass.
QCoro::Task<> FriendsPageModel::reload() {
  if (reloading_.isRunning()) {
    anotherPass_ = true;
    // A local copy keeps hold of this task while suspended, even if reloading_ is assigned a new
    // one in the meantime.
    const platform::SharedTask<bool> running = reloading_;
    co_await running;
    co_return;
  }
  reloading_ = platform::SharedTask<bool>(runPasses());
  const platform::SharedTask<bool> running = reloading_;
  co_await running;
}

void FriendsPageModel::friendsListChanged() {
  // A pass loads the friend list itself. Reacting to that change would ask for another pass, which
  // loads the list again, and the reload could go on without end.
  if (isRefreshing.get()) return;
  platform::detach(reloadHeld(shared_from_this()));
}

// Takes the shared pointer by value, so the coroutine keeps the model alive until the detached
// reload ends. For the same reason the model has to be owned by a shared_ptr before
// friendsListChanged() is called.
QCoro::Task<> FriendsPageModel::reloadHeld(std::shared_ptr<FriendsPageModel> model) { co_await model->reload(); }

QCoro::Task<bool> FriendsPageModel::runPasses() {
  isRefreshing = true;
  do {
    // Cleared before the pass, not after it, so a request that arrives while the pass is suspended
    // survives to the loop test.
    anotherPass_ = false;
    co_await reloadPass();
    ++completedPasses_;
  } while (anotherPass_);
  isRefreshing = false;
  co_return true;
}

// The steps run one after another, and the order matters: the friend list must be loaded before
// last-seen times, the per-friend lists and the watched owners are requested, as each is built
// from it.
QCoro::Task<> FriendsPageModel::reloadPass() {
  SharingService &sharing = SharingService::shared();
  HabitController::shared().syncFromServer();
  co_await NetworkFilterController::shared().refresh();
  co_await sharing.loadFriends();
  co_await sharing.loadFriendRequests();
  co_await PokeService::shared().loadLatest();
  // Set ahead of the slower fetches for each person, so the page can act on the friend list
  // without waiting for them.
  ui::withAnimation(ui::Animation::easeInOut(0.25), [this] { friendsFetched = true; });
  co_await HabitBuyingStore::shared().refreshStakes();
  co_await FriendContractService::shared().fetchMine();
  co_await AppPresenceService::shared().refreshLastSeen(d::friendUserIds(sharing.friends.get()));

  if (const std::optional<QString> me = FriendsPageModel::me()) co_await loadOwnLists(*me);

  // The loop suspends inside loadFriend(), and the published list may be replaced meanwhile;
  // iterating over a copy keeps the iterators valid.
  const std::vector<Friend> friends = sharing.friends.get();
  for (const Friend &f : friends) co_await loadFriend(f);

  QStringList owners;
  // Read afresh rather than from the copy above, so the watched owners follow a list that changed
  // during the loop. The user is added as well, since their own filter status is shown too.
  for (const QString &u : d::friendUserIds(sharing.friends.get())) owners << u;
  if (const std::optional<QString> me = FriendsPageModel::me()) owners << *me;
  co_await FilterStatusRealtime::shared().setWatchedOwners(owners);

  co_await PokeService::shared().loadSent();
  co_await PokeService::shared().refreshIncoming();
  co_await DelayWaiverService::shared().refreshArrivals();
  co_await DelayWaiverService::shared().refreshDecisions();
  co_await sharing.notifyNewFriendRequests();
  HabitController::shared().publishWidgetSnapshot();
}

// The id is taken by value because a coroutine that suspends needs its own copy.
QCoro::Task<> FriendsPageModel::loadOwnLists(QString me) {
  SharingService &sharing = SharingService::shared();
  const std::vector<UserHabit> own = ownHabits();
  const bool techUse =
      std::any_of(own.begin(), own.end(), [](const UserHabit &h) { return isTechUseName(h.templateName); });
  // Filter devices and history are fetched only when a habit name calls for them; otherwise the
  // entries already held stay as they are.
  if (techUse) {
    std::vector<FilterDeviceShareStatus> devices = co_await sharing.fetchFilterDeviceStatuses(me, true);
    d::setEntry(filterDeviceMap, me, std::move(devices));
    std::vector<FilterStatusEvent> history = co_await sharing.fetchFilterStatusHistory(me, true);
    d::setEntry(filterHistoryMap, me, std::move(history));
  }
  std::vector<FriendVerificationRecord> records = co_await sharing.fetchVerificationRecords(me);
  d::setEntry(recordsMap, me, std::move(records));
  std::vector<DayReport> reports = co_await sharing.fetchDayReports(me, reportWindowStartKey());
  d::setEntry(dayReportsMap, me, std::move(reports));
  co_await loadSelfSleepCredits();
}

// Fetches all the lists into locals first and publishes them together at the end, so the friend's
// card does not pair new habits with old records while requests are still running.
QCoro::Task<> FriendsPageModel::loadFriend(Friend row) {
  SharingService &sharing = SharingService::shared();
  const QString u = friendUserId(row, me());
  std::vector<FriendHabit> habits = co_await sharing.fetchFriendHabits(u);
  std::vector<FriendVerificationRecord> records = co_await sharing.fetchVerificationRecords(u);
  std::vector<DayReport> reports = co_await sharing.fetchDayReports(u, reportWindowStartKey());
  // An unset optional means "not asked for" and leaves the map entry untouched, while a fetched
  // empty list replaces it. The same holds for the devices and history below.
  std::optional<std::vector<DeviceDayRow>> deviceDays;
  if (std::any_of(habits.begin(), habits.end(), isFriendSleepHabit)) deviceDays = co_await loadFriendDeviceDays(u);
  std::optional<std::vector<FilterDeviceShareStatus>> devices;
  std::optional<std::vector<FilterStatusEvent>> history;
  if (std::any_of(habits.begin(), habits.end(), [](const FriendHabit &h) { return isTechUseName(h.templateName); })) {
    devices = co_await sharing.fetchFilterDeviceStatuses(u, true);
    history = co_await sharing.fetchFilterStatusHistory(u, true);
  }
  ui::withAnimation(ui::Animation::easeInOut(0.25), [&] {
    updateFriendMaps(u, std::move(records), std::move(reports), std::move(deviceDays), std::move(devices),
                     std::move(history), row, std::move(habits));
  });
  prewarmClayStills();
}

// Refreshes one person's filter data outside a full pass. The devices are published before the
// history is requested, so for a while new devices stand beside the earlier history.
QCoro::Task<> FriendsPageModel::loadFilterStatus(QString ownerId) {
  SharingService &sharing = SharingService::shared();
  std::vector<FilterDeviceShareStatus> devices = co_await sharing.fetchFilterDeviceStatuses(ownerId, true);
  d::setEntry(filterDeviceMap, ownerId, std::move(devices));
  std::vector<FilterStatusEvent> history = co_await sharing.fetchFilterStatusHistory(ownerId, true);
  d::setEntry(filterHistoryMap, ownerId, std::move(history));
}

void FriendsPageModel::updateFriendMaps(const QString &u, std::vector<FriendVerificationRecord> records,
                                        std::vector<DayReport> reports,
                                        std::optional<std::vector<DeviceDayRow>> deviceDays,
                                        std::optional<std::vector<FilterDeviceShareStatus>> devices,
                                        std::optional<std::vector<FilterStatusEvent>> history, const Friend &row,
                                        std::vector<FriendHabit> habits) {
  d::setEntry(recordsMap, u, std::move(records));
  d::setEntry(dayReportsMap, u, std::move(reports));
  if (deviceDays) {
    // The days and the edges derived from them are written together; a new list of days with old
    // edges would score nights from stale data.
    d::setEntry(friendDeviceDaysMap, u, *deviceDays);
    rebuildFriendSleepEdges(u, *deviceDays);
  }
  if (devices) d::setEntry(filterDeviceMap, u, std::move(*devices));
  if (history) d::setEntry(filterHistoryMap, u, std::move(*history));
  // Habits go in last and under the row id, so by the time they appear their records and reports
  // are in place.
  d::setEntry(friendHabitsMap, row.id, std::move(habits));
}

// ---------------------------------------------------------------- Device-day sleep evidence

QString FriendsPageModel::reportWindowStartKey() { return dayKeyString(d::daysBeforeToday(63)); }

// The start is a local midnight 63 days back, but the keys name UTC days, so one more day is added
// as margin. At noon on 10 June, two hours ahead of UTC, the local start is 8 April 00:00, which
// is 7 April 22:00 UTC; a day earlier gives the key for 6 April.
FriendsPageModel::DeviceDayWindow FriendsPageModel::deviceDayWindow(platform::Date now) {
  const platform::Date w = platform::Calendar::addingDays(platform::Calendar::startOfDay(now), -63);
  return {utcDayKey(platform::Calendar::addingDays(w, -1)), utcDayKey(now)};
}

QCoro::Task<> FriendsPageModel::loadSelfSleepCredits() {
  const std::optional<QString> me = FriendsPageModel::me();
  if (!me) co_return;
  std::optional<std::pair<QString, QString>> window;
  // The assignment sits inside the condition, so the loop ends at the first habit with a bed and
  // wake window and leaves it in `window`. Later sleep habits are not considered.
  for (const UserHabit &h : ownHabits())
    if ((window = h.bedWakeWindow())) break;
  if (!window) co_return;
  const platform::Date w = d::daysBeforeToday(63);
  const std::optional<std::vector<DeviceDayRow>> cached = RemoteDataCache::shared().readList<DeviceDayRow>(
      QStringLiteral("device_days_calendar"), *me, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  const DeviceDayWindow range = deviceDayWindow(platform::Date::now());
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      range.from, range.to, FilterUptimeService::DeviceDayScope::all, std::nullopt);
  // The cache stands in only when the fetch gives no answer. A fetched empty list is an answer: it
  // ends the method on the next line, and the credits and edges from before remain.
  const std::vector<DeviceDayRow> rows = fetched ? *fetched : cached.value_or(std::vector<DeviceDayRow>{});
  if (rows.empty()) co_return;
  // One moment, taken after the fetch, serves all the calculations below, so credits, day reads
  // and nights agree on where the data ends.
  const platform::Date now = platform::Date::now();
  const QString &bed = window->first, &wake = window->second;
  selfSleepCredits = mergeSleepCredits(sleepCreditsFromDeviceDays(rows, bed, wake, w, now),
                                       sleepDayReads(rows, bed, wake, w, now));
  selfSleepEdges = inferredNights(rows, bed, wake, w, now);
}

// Uses the same window as the user's own fetch but names the friend. Cached days are returned only
// if the fetch gives no answer, so an empty result is passed on as empty.
QCoro::Task<std::vector<DeviceDayRow>> FriendsPageModel::loadFriendDeviceDays(QString friendUserId) {
  const DeviceDayWindow range = deviceDayWindow(platform::Date::now());
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      range.from, range.to, FilterUptimeService::DeviceDayScope::all, friendUserId);
  if (fetched) co_return *fetched;
  co_return FilterUptimeService::cachedDeviceDays(friendUserId);
}

void FriendsPageModel::rebuildFriendSleepEdges(const QString &u, const std::vector<DeviceDayRow> &deviceDays) {
  // With no days an empty entry is stored rather than none, so friendScoringNightEdges() finds it
  // and does not derive the nights again.
  d::setEntry(friendSleepEdgesMap, u,
              deviceDays.empty() ? InferredNights{} : d::friendNightEdges(deviceDays, last62DayStarts()));
}

// ---------------------------------------------------------------- The own card and the calendar

std::vector<FriendVerificationRecord> FriendsPageModel::selfRecords() const {
  const std::vector<FriendVerificationRecord> published = d::entryOr(recordsMap.get(), me().value_or(QString()));
  // Worked out on every call from the current habits and time, so a habit that changes locally can
  // count before the records are fetched again.
  return ownCompletionRecords(ownHabits(), published, platform::Date::now());
}

// Starts from the nights inferred from device days and lets last night's own reading replace
// today's entry. The night is filed under the day of waking.
InferredNights FriendsPageModel::selfNightEdges() const {
  InferredNights nights = selfSleepEdges.get();
  std::optional<std::pair<QString, QString>> window;
  for (const UserHabit &h : ownHabits())
    if ((window = h.bedWakeWindow())) break;
  if (!window) return nights;
  const std::optional<LastNight> last = lastNightSleep(window->first, window->second);
  // Without a wake time the night is not finished, so whatever was inferred for today stays.
  if (!last || !last->woke) return nights;
  nights[platform::Calendar::startOfDay(platform::Date::now())] = {last->asleep, *last->woke};
  return nights;
}

// Today is judged at the present moment, so hours still to come are not treated as over. Another
// day is judged at its last second: 9 June gives 9 June 23:59:59. Adding a calendar day before
// taking off the second keeps this right on days of 23 or 25 hours.
platform::Date FriendsPageModel::asOfMoment(platform::Date day) {
  const platform::Date start = platform::Calendar::startOfDay(day);
  const platform::Date now = platform::Date::now();
  if (platform::Calendar::isSameDay(start, now)) return now;
  return platform::Calendar::addingDays(start, 1).addingTimeInterval(-1);
}

FriendsPageModel::SelfEvidence FriendsPageModel::selfEvidence() const {
  const QString me = FriendsPageModel::me().value_or(QString());
  std::vector<UserHabit> habits = ownHabits();
  std::vector<PeriodHabit> periodHabits;
  // Has to be built before the return statement moves `habits` away. The values there are
  // positional and must follow the field order of SelfEvidence.
  for (const UserHabit &h : habits) periodHabits.emplace_back(h);
  return {std::move(habits),
          std::move(periodHabits),
          selfRecords(),
          selfNightEdges(),
          d::entryOr(filterHistoryMap.get(), me),
          d::entryOr(filterDeviceMap.get(), me),
          d::entryOr(dayReportsMap.get(), me)};
}

// For a single day. A caller scoring many days should gather the evidence once and use the
// overload below, as recomputeCalendarCounts() does.
std::vector<HabitPeriodScore> FriendsPageModel::selfScores(platform::Date day) const {
  return selfScores(day, selfEvidence());
}

std::vector<HabitPeriodScore> FriendsPageModel::selfScores(platform::Date day, const SelfEvidence &e) const {
  const bool today = platform::Calendar::isSameDay(day, platform::Date::now());
  // A copy, because the supplement flag is cleared for past days and the evidence is shared
  // between days.
  std::vector<PeriodHabit> habits = e.periodHabits;
  // Supplement completion is known only for today.
  if (!today)
    for (PeriodHabit &p : habits) p.supplementsCompleteToday = std::nullopt;
  std::optional<qint64> water;
  // The amount on the habit is today's figure, so it is passed on only when today is scored, taken
  // from the first habit verified by water.
  if (today) {
    const auto it = std::find_if(e.habits.begin(), e.habits.end(),
                                 [](const UserHabit &h) { return h.usesVerificationType(VerificationType::water); });
    if (it != e.habits.end()) water = it->todayWaterMilliliters;
  }
  // Sleep credits, verification jobs and the period are read live at this point; the rest comes
  // from the evidence passed in.
  return scorePeriodHabits(habits, e.records, e.history, e.devices, selfSleepCredits.get(), e.nights,
                           VerificationJobQueue::shared().jobs.get(), e.reports, water, period, asOfMoment(day));
}

// Condenses the inputs of the calendar counts into strings that are cheap to compare. Lists enter
// by their length, own habits by identity and whether they are done today.
QStringList FriendsPageModel::scoreSignature() const {
  const QString me = FriendsPageModel::me().value_or(QString());
  const platform::Date now = platform::Date::now();
  QStringList done;
  for (const UserHabit &h : ownHabits())
    done << (h.id ? platform::json::uuidText(*h.id) : h.templateName) +
                (ownHabitDoneToday(h, now) ? QStringLiteral("true") : QStringLiteral("false"));
  // Seventeen significant digits are enough to tell any two doubles apart, so different month
  // starts do not print alike.
  return {QString::number(FriendsDayCalendar::monthStart(shownMonth.get()).timeIntervalSince1970(), 'g', 17),
          QString::number(selfRecords().size()),
          QString::number(d::entryOr(dayReportsMap.get(), me).size()),
          QString::number(d::entryOr(filterHistoryMap.get(), me).size()),
          QString::number(selfSleepEdges.get().size()) + u'-' + QString::number(selfSleepCredits.get().size()),
          QString::number(VerificationJobQueue::shared().jobs.get().size()),
          done.join(u',')};
}

void FriendsPageModel::recomputeCalendarCounts() {
  const platform::Date monthStart = FriendsDayCalendar::monthStart(shownMonth.get());
  const std::optional<platform::Date> monthEnd = FriendsDayCalendar::steppedMonth(monthStart, 1);
  // If the following month cannot be formed, the counts already shown are kept.
  if (!monthEnd) return;
  const platform::Date earliest = platform::Calendar::startOfDay(earliestCalendarDay());
  const platform::Date today = platform::Calendar::startOfDay(platform::Date::now());
  std::map<platform::Date, FriendsDayCalendar::DayCount> counts;
  // The evidence is the same for every day of one run: gathered once.
  const SelfEvidence evidence = selfEvidence();
  // Steps by calendar day rather than by 86400 seconds, so each key stays at a day start across
  // clock changes and the calendar's lookup finds it.
  for (platform::Date day = monthStart; day < *monthEnd; day = platform::Calendar::addingDays(day, 1)) {
    // Days ascend, so the first future day ends the loop, while days before the earliest are
    // merely skipped. With today at 10 June the earliest is 10 April: June gets entries for the
    // 1st to the 10th, April for the 10th to the 30th.
    if (day > today) break;
    if (day < earliest) continue;
    const HeldAndEligible c = heldAndEligibleCounts(selfScores(day, evidence));
    // A day with nothing eligible is stored with a total of 0, which the calendar draws without a
    // count.
    counts[day] = {c.held, c.eligible};
  }
  // Replaces the whole map, so only the shown month has counts afterwards.
  calendarCounts = std::move(counts);
}

// ---------------------------------------------------------------- Friend cards

std::vector<Friend> FriendsPageModel::sortedFriends() const {
  return sortedFriendsByRecency(SharingService::shared().friends.get(), d::latestPokeTimes(), me());
}

// Friends' sleep habits are recognised by name, whereas the user's own are found through
// bedWakeWindow(). A match makes loadFriend() fetch device days and lets nights take part in the
// score.
bool FriendsPageModel::isFriendSleepHabit(const FriendHabit &habit) {
  return d::nameHasAny(habit.templateName, {QLatin1StringView("sleep"), QLatin1StringView("wake up")});
}

bool FriendsPageModel::isTechUseName(const QString &templateName) {
  return d::nameHasAny(templateName, {QLatin1StringView("healthy tech"), QLatin1StringView("distraction")});
}

std::vector<FriendHabit> FriendsPageModel::sortedFriendHabits(const Friend &row) const {
  return sortedByHabitCategory(d::entryOr(friendHabitsMap.get(), row.id),
                               [](const FriendHabit &h) { return h.templateName; });
}

std::vector<FriendVerificationRecord> FriendsPageModel::friendRecordsWithClaims(
    const std::vector<FriendHabit> &sortedHabits, const QString &u) const {
  std::vector<FriendVerificationRecord> records = d::entryOr(recordsMap.get(), u);
  std::set<QString> verifiedToday;
  // Habit ids are lower-cased here and in the lookup below, so a difference in case does not
  // produce a second completion.
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified && platform::Calendar::isDateInToday(r.timestamp)) verifiedToday.insert(r.habitId.toLower());
  const platform::Date now = platform::Date::now();
  std::vector<FriendVerificationRecord> claims;
  for (const FriendHabit &h : sortedHabits) {
    if (!h.isCompletedToday) continue;
    const std::optional<platform::Date> last = d::parseIsoEither(h.lastCompletedDate);
    // The completed flag alone is not enough: the completion date must be readable and fall on
    // today, or a flag left from an earlier day would count.
    if (!last || !platform::Calendar::isDateInToday(*last) || verifiedToday.count(h.id.toLower())) continue;
    FriendVerificationRecord claim;
    claim.id = QStringLiteral("claimed-") + h.id;
    claim.habitId = h.id;
    // The claim is stamped with the current time, not the completion time, which puts it within
    // today.
    claim.timestamp = now;
    claim.isVerified = true;
    claims.push_back(std::move(claim));
  }
  records.insert(records.end(), claims.begin(), claims.end());
  return records;
}

// Friends without a sleep habit get no nights. Otherwise the stored edges are used, even when
// empty, and only if there is no entry are they derived from device days; that result is not
// stored, as the method is const.
InferredNights FriendsPageModel::friendScoringNightEdges(const std::vector<FriendHabit> &sortedHabits,
                                                         const QString &u) const {
  if (std::none_of(sortedHabits.begin(), sortedHabits.end(), isFriendSleepHabit)) return {};
  const auto &edges = friendSleepEdgesMap.get();
  if (const auto it = edges.find(u); it != edges.end()) return it->second;
  const auto &days = friendDeviceDaysMap.get();
  const auto it = days.find(u);
  if (it == days.end() || it->second.empty()) return {};
  return d::friendNightEdges(it->second, last62DayStarts());
}

std::vector<HabitPeriodScore> FriendsPageModel::friendScores(const Friend &row) const {
  const QString u = friendUserId(row, me());
  const std::vector<FriendHabit> habits = sortedFriendHabits(row);
  const bool today = platform::Calendar::isSameDay(selectedDay.get(), platform::Date::now());
  std::vector<PeriodHabit> period;
  for (const FriendHabit &h : habits) {
    PeriodHabit p = PeriodHabit::fromFriend(h);
    if (!today) p.supplementsCompleteToday = std::nullopt;
    period.push_back(std::move(p));
  }
  // Sleep credits, verification jobs and water are held for the user alone, so friends are scored
  // with empty values for them. `this->period` is needed because the local list of habits hides
  // the member of that name.
  return scorePeriodHabits(period, friendRecordsWithClaims(habits, u), d::entryOr(filterHistoryMap.get(), u),
                           d::entryOr(filterDeviceMap.get(), u), SleepCredits{}, friendScoringNightEdges(habits, u),
                           {}, d::entryOr(dayReportsMap.get(), u), std::nullopt, this->period,
                           asOfMoment(selectedDay.get()));
}

std::optional<platform::Date> FriendsPageModel::unseenSince(const QString &u) const {
  const auto &seen = AppPresenceService::shared().lastSeen.get();
  const auto it = seen.find(u);
  if (it == seen.end()) return std::nullopt;
  const platform::Date s = platform::Calendar::startOfDay(selectedDay.get());
  const platform::Date t = platform::Calendar::startOfDay(platform::Date::now());
  if (s > t) return std::nullopt;
  // For today the bound is the start of today; for a past day it is that day's end. With 8 June
  // selected, a last visit on 8 June at 21:00 is returned and one on 9 June at 08:00 is not. With
  // today selected, a visit earlier today gives nothing, and neither does a future day.
  const platform::Date bound = s == t ? t : platform::Calendar::addingDays(s, 1);
  if (it->second < bound) return it->second;
  return std::nullopt;
}

// ---------------------------------------------------------------- Requests, removal, the chat thread

QString FriendsPageModel::requestOtherParty(const FriendRequest &request, const std::optional<QString> &me) {
  // Usernames are optional, so the user id takes their place when one is missing. If the current
  // user is unknown, the sender is shown.
  if (me && *me == request.fromUser) return request.toUsername.value_or(request.toUser);
  return request.fromUsername.value_or(request.fromUser);
}

QCoro::Task<> FriendsPageModel::acceptRequest(FriendRequest request) {
  SharingService &sharing = SharingService::shared();
  const platform::Result<void> accepted = co_await sharing.acceptFriendRequest(request);
  if (!accepted.ok()) sharing.errorMessage = accepted.error().localizedDescription();
  // Runs after a failure too, so the page shows the requests and friends as the server has them.
  co_await reload();
}

QCoro::Task<> FriendsPageModel::dropRequest(FriendRequest request) {
  co_await SharingService::shared().deleteFriendRequest(request);
}

QCoro::Task<> FriendsPageModel::removeFriend(Friend row) { co_await SharingService::shared().removeFriend(row); }

QCoro::Task<> FriendsPageModel::openRequestedThread(std::optional<QString> requested, std::function<void()> clear) {
  if (!requested) co_return;
  SharingService &sharing = SharingService::shared();
  // Captures `requested` by reference, which holds across the suspension because the parameter
  // lives in the coroutine's frame. It matches on user id but returns the row id, which is what
  // notifiedChat takes.
  const auto find = [&sharing, &requested]() -> std::optional<QString> {
    const std::optional<QString> me = FriendsPageModel::me();
    for (const Friend &f : sharing.friends.get())
      if (friendUserId(f, me) == *requested) return f.id;
    return std::nullopt;
  };
  std::optional<QString> found = find();
  // The request may concern someone not in the list yet, so the list is loaded once and searched
  // again.
  if (!found) {
    co_await sharing.loadFriends();
    found = find();
  }
  // Called whether or not the friend was found, so a request that cannot be met is not left
  // pending. With no request the method has already returned, and nothing is cleared.
  if (clear) clear();
  if (found) notifiedChat = *found;
}

}  // namespace vantry
