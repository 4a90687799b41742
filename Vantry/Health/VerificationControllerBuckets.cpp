// Buckets over any range, the merges of each source into them, and the other
// devices' day rows turned into the hub's per-day remote maps.
#include "VerificationController.h"

#include "Habits/MotionAccessGate.h"
#include "ActivityBucketSteps.h"
#include "HomePlaceStore.h"
#include "PedometerFanIn.h"

#include "Filter/FilterUptimeService.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pedometer.h"

#include <QCoroTask>

#include <algorithm>
#include <cmath>
#include <set>

namespace vantry {

namespace {

using platform::Date;
using Buckets = VerificationController::Buckets;


// Fifteen minutes, in seconds. The overlap test, the hour lookup and the quarter keys of the step
// maps all rest on this one length, so it cannot change for one of them alone.
constexpr double kUseBlockSeconds = 900;

// Both ranges are half-open, so touching ends do not count: a block from 10:00 ends at 10:15 and
// misses the bucket that starts at 10:15. A block is not split either. With one-minute buckets,
// each bucket inside the block gets the block's whole figures.
bool overlaps(Date blockStart, const ActivityBucket &bucket) {
  return blockStart < bucket.end && blockStart.addingTimeInterval(kUseBlockSeconds) > bucket.start;
}

// The local hour of a moment. It is the same all through a 15-minute block of
// the UTC grid (zone offsets are whole quarters), so one pass over a run of
// buckets asks the calendar once per block.
class LocalHours {
 public:
  int operator()(Date at) {
    // Number of the quarter since the epoch: seconds 1800 to 2699 all give 2. Buckets that come in
    // time order therefore hit the calendar once and reuse the answer until the number changes.
    const double key = std::floor(at.timeIntervalSince1970() / kUseBlockSeconds);
    if (key != block_) {
      hour_ = platform::Calendar::components(at).hour;
      block_ = key;
    }
    return hour_;
  }

 private:
  // NaN differs from every number, itself included, so the first call is sure to ask the calendar
  // and the 0 in hour_ is not returned by mistake.
  double block_ = std::nan("");
  int hour_ = 0;
};

// Keeps "not reported" apart from zero. The sum stays empty until a first value arrives: absent,
// 5, absent, 7 gives 12, while a run of absent values stays absent.
void addPresent(std::optional<qint64> &sum, const std::optional<qint64> &value) {
  if (value) sum = sum.value_or(0) + *value;
}

// This machine's step rows for upload; the wire knows this computer as "macos".
std::vector<DeviceDayRow> stepRows(const StepPairs &pairs, bool quarters) {
  const QString device = FilterDeviceID::current();
  const QString platformName = QStringLiteral("macos");
  return quarters ? DeviceDayRow::fromQuarterSteps(pairs, device, platformName)
                  : DeviceDayRow::fromHourlySteps(pairs, device, platformName);
}

// The pairs come by value because the caller detaches this coroutine and moves on; the frame must
// own them, and the rows, until the upload has finished.
QCoro::Task<> uploadQuarterSteps(StepPairs pairs) {
  const std::vector<DeviceDayRow> rows = stepRows(pairs, true);
  if (rows.empty()) co_return;
  // A failure waits for the next quarter-hour load of the day; the backend merges duplicates.
  co_await FilterUptimeService::shared().uploadStepsQuarterDays(rows);
}

}  // namespace

// Makes two writes one after the other from the same counts: first the plain hours, then the
// device rows built from them. The pairs are taken by value to live in the coroutine's frame, and
// are not moved into the first call because the second write still needs them.
QCoro::Task<> uploadHourSteps(StepPairs hours) {
  FilterUptimeService &service = FilterUptimeService::shared();
  // Failures wait for the next load of the day: both writes merge on conflict.
  co_await service.upsertActivityHours(hours);
  const std::vector<DeviceDayRow> rows = stepRows(hours, false);
  if (rows.empty()) co_return;
  co_await service.uploadStepDays(rows);
}

namespace {


}  // namespace

// Pairs counts with buckets by position and stops at the shorter list. Hours without steps are
// left out: counts of 120, 0 and 45 for 08:00, 09:00 and 10:00 give two pairs, 08:00 with 120 and
// 10:00 with 45.
StepPairs stepPairsWithData(const Buckets &buckets, const std::vector<qint64> &steps) {
  StepPairs pairs;
  for (size_t i = 0; i < buckets.size() && i < steps.size(); ++i)
    if (buckets[i].hasData && steps[i] > 0) pairs.emplace_back(buckets[i].start, steps[i]);
  return pairs;
}

// Sets the steps of every bucket, so an earlier value does not survive; a bucket beyond the end of
// the counts gets 0.
Buckets bucketsWithSteps(Buckets templates, const std::vector<qint64> &steps) {
  for (size_t i = 0; i < templates.size(); ++i) templates[i].steps = i < steps.size() ? steps[i] : 0;
  return templates;
}

// Reads this machine's stored use blocks anew on each call, so a reload picks up what was recorded
// since the last one.
Buckets withLocalTrafficBlocks(Buckets buckets) {
  return VerificationController::mergeBlocksIntoBuckets(std::move(buckets), loadTrafficBlocks(filterAppGroupDefaults()),
                                                        &VerificationController::applyLocalTrafficBlocks);
}

// Sends one pedometer query per bucket that has begun and hands all counts to done together, in
// bucket order. The answers may come in any order, since each callback stores at its own position.
// The callbacks hold the fan and the position, not the templates, so the list has to live only
// until this method returns.
void VerificationController::runStepQueries(const Buckets &templates, Date now,
                                            std::function<void(std::vector<qint64>)> done) {
  const auto fan = PedometerFanIn<qint64>::start(templates.size(), std::move(done));
  for (size_t i = 0; i < templates.size(); ++i) {
    const ActivityBucket &t = templates[i];
    if (!t.hasData) continue;
    // A bucket still running is asked for its past part: at 14:20 the bucket from 14:00 to 15:00
    // is queried from 14:00 to 14:20. If nothing is left after the cut, no query is made.
    const Date queryEnd = std::min(t.end, now);
    if (!(queryEnd > t.start)) continue;
    fan->enter();
    pedometer_->queryPedometerData(t.start, queryEnd,
                                   [fan, i](std::optional<platform::PedometerData> data, std::optional<QString>) {
                                     // A failed query or no data counts as no steps.
                                     fan->store(i, data ? data->numberOfSteps : 0);
                                     // Has to run for failed queries as well, or the fan would go
                                     // on waiting and done would not be called.
                                     fan->leave();
                                   });
  }
  // This leave() has no enter() in the loop. It comes after the last query is registered, so early
  // answers cannot finish the fan halfway through the loop, and it also covers a list in which no
  // bucket was queried.
  fan->leave();
}

// Cuts the range into buckets of the given minutes, counted from its start, and passes them on
// with steps, local use and away marks filled in. A length below one minute is raised to 1, which
// also keeps the division below valid.
void VerificationController::loadRangeBuckets(Date from, Date to, int minutes, RangeCompletion completion) {
  const int size = std::max(minutes, 1);
  const Date now = platform::Clock::now();
  const double span = std::trunc(to.timeIntervalSince(from) / 60.0);
  const qint64 wholeMinutes = span > 0 ? qint64(span) : 0;
  // Rounds up so that a remainder gets a shorter bucket: 100 minutes in blocks of 30 give (100 +
  // 29) / 30 = 4, the last one 10 minutes long. An empty or reversed range gives 0 and an empty
  // list.
  const qint64 count = (wholeMinutes + size - 1) / size;
  Buckets templates;
  templates.reserve(size_t(count));
  for (qint64 i = 0; i < count; ++i) {
    ActivityBucket t;
    t.index = i;
    t.start = from.addingTimeInterval(double(i) * size * 60.0);
    t.end = std::min(to, t.start.addingTimeInterval(size * 60.0));
    // True for the bucket that is running now as well. The merges below skip buckets where it is
    // false, so the future part of a day stays blank.
    t.hasData = t.start < now;
    templates.push_back(t);
  }
  // Steps, then this machine's use blocks and away marks; the other devices are the callers' to merge.
  // The templates are shared, not copied: a day of one-minute buckets is large.
  const auto shared = std::make_shared<Buckets>(std::move(templates));
  // Moves the buckets out of the shared list, so it can run once. The local pointer keeps the list
  // alive while runStepQueries reads it by reference.
  auto finish = [shared, completion = std::move(completion)](std::vector<qint64> steps) {
    completion(markAwayForSignedInUser(withLocalTrafficBlocks(bucketsWithSteps(std::move(*shared), steps))));
  };
  if (platform::Pedometer::isStepCountingAvailable() && motionAccessAllowed()) {
    runStepQueries(*shared, now, std::move(finish));
    return;
  }
  // Without step counts the completion still gets its buckets, with zero steps and the use blocks
  // and away marks merged as usual.
  platform::onMain([finish = std::move(finish), n = shared->size()] { finish(std::vector<qint64>(n, 0)); });
}

// Fills a bucket from the use blocks that touch it. Blocks with 12 and 9 domains and 100 and 40
// queries give 12 domains and 140 queries: the same domain can occur in both blocks, so distinct
// counts cannot be added, while queries and seconds can.
ActivityBucket VerificationController::applyLocalTrafficBlocks(const ActivityBucket &bucket,
                                                               const std::vector<FilterTrafficBlock> &blocks) {
  if (!bucket.hasData) return bucket;
  std::optional<qint64> domains, queries, unlocked;
  for (const FilterTrafficBlock &b : blocks) {
    if (!overlaps(b.start, bucket)) continue;
    // The fallback is the block's own count, so the first block sets the value even if it is 0.
    // That makes domains present exactly when some block overlapped, which the test after the loop
    // relies on.
    domains = std::max(domains.value_or(b.distinctDomainCount), b.distinctDomainCount);
    addPresent(queries, b.totalQueryCount);
    addPresent(unlocked, b.unlockedSeconds);
  }
  if (!domains) return bucket;
  ActivityBucket out = bucket;
  out.distinctDomains = domains;
  out.peakDeviceDomains = domains;
  out.trafficQueryCount = queries;
  out.unlockedSeconds = unlocked;
  return out;
}

// Decides which of the two remote groups a block joins. Spaces and tabs at the ends and letter
// case are ignored, so " iOS" counts as a phone. A missing platform or any other name, such as
// "macos", falls to the computers.
bool VerificationController::isPhonePlatform(const std::optional<QString> &platformText) {
  if (!platformText) return false;
  qsizetype from = 0, to = platformText->size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (from < to && blank(platformText->at(from))) ++from;
  while (to > from && blank(platformText->at(to - 1))) --to;
  const QString name = platformText->mid(from, to - from).toLower();
  return name == u"ios" || name == u"visionos" || name == u"android";
}

// Like the local merge, but with the devices split into phones and computers, each with its own
// fields. Within a group the highest domain count is kept and the seconds are added over all
// blocks and devices; queries are kept for computers only.
ActivityBucket VerificationController::applyRemoteTrafficBlocks(const ActivityBucket &bucket,
                                                                const std::vector<FilterRemoteTrafficBlock> &blocks) {
  if (!bucket.hasData) return bucket;
  // The flags are separate from the sums because a group can have blocks that all lack unlocked
  // seconds.
  bool anyPhone = false, anyComputer = false;
  std::optional<qint64> phoneUnlocked, phoneDomains, computerDomains, computerQueries, computerUnlocked;
  for (const FilterRemoteTrafficBlock &b : blocks) {
    if (!overlaps(b.blockStart, bucket)) continue;
    if (isPhonePlatform(b.platform)) {
      anyPhone = true;
      addPresent(phoneUnlocked, b.unlockedSeconds);
      phoneDomains = std::max(phoneDomains.value_or(b.distinctDomainCount), b.distinctDomainCount);
    } else {
      anyComputer = true;
      computerDomains = std::max(computerDomains.value_or(b.distinctDomainCount), b.distinctDomainCount);
      addPresent(computerQueries, b.totalQueryCount);
      addPresent(computerUnlocked, b.unlockedSeconds);
    }
  }
  // A group without blocks now keeps what it had.
  ActivityBucket out = bucket;
  // The fields are assigned, not added to, so merging the same blocks again changes nothing. An
  // absent sum also replaces an older value. The cached days depend on this when new rows arrive.
  if (anyPhone) {
    out.remotePhoneUnlockedSeconds = phoneUnlocked;
    out.remotePhoneDistinctDomains = phoneDomains;
  }
  if (anyComputer) {
    out.computerDistinctDomains = computerDomains;
    out.computerQueryCount = computerQueries;
    out.computerUnlockedSeconds = computerUnlocked;
  }
  return out;
}

// Steps of this machine and of the others meet as the higher count, never the sum.
Buckets VerificationController::mergeRemoteHourlySteps(Buckets buckets, const StepsByIndex &hourly) {
  if (hourly.empty()) return buckets;
  LocalHours localHour;
  for (ActivityBucket &b : buckets) {
    if (!b.hasData) continue;
    // The map is keyed by the local hour of the day, so a bucket is matched by the hour it starts
    // in. With 300 steps here and 450 elsewhere it ends at 450; with 500 here it stays at 500.
    const auto it = hourly.find(localHour(b.start));
    if (it != hourly.end() && b.steps < it->second) b.steps = it->second;
  }
  return buckets;
}

// Merges the other devices' steps into buckets that may be finer than an hour. Quarter counts go
// to the bucket that holds the quarter's start; an hour's count is a fallback for hours without
// any quarter.
Buckets VerificationController::mergeRemoteSteps(Buckets buckets, const StepsByIndex &quarters,
                                                 const StepsByIndex &hourly) {
  if ((quarters.empty() && hourly.empty()) || buckets.empty()) return buckets;
  const auto first = std::min_element(buckets.begin(), buckets.end(),
                                      [](const ActivityBucket &a, const ActivityBucket &b) { return a.index < b.index; });
  // Quarter keys count from local midnight, as applyOtherDeviceRows builds them. The midnight is
  // taken from the bucket with the lowest index, so the list need not be sorted, but it should
  // cover one day.
  const Date dayStart = platform::Calendar::startOfDay(first->start);
  std::map<size_t, qint64> quarterValue;  // by position in the list
  std::set<int> hoursWithQuarters;
  for (const auto &[quarter, steps] : quarters) {
    // Quarter 33, which starts at 08:15, belongs to hour 8. The hour is noted before a bucket is
    // looked for, so its total is not used beside finer data even when no bucket holds the
    // quarter.
    hoursWithQuarters.insert(quarter / 4);
    const Date at = dayStart.addingTimeInterval(quarter * kUseBlockSeconds);
    const auto holder = std::find_if(buckets.begin(), buckets.end(),
                                     [at](const ActivityBucket &b) { return b.start <= at && b.end > at; });
    if (holder == buckets.end()) continue;
    qint64 &value = quarterValue[size_t(holder - buckets.begin())];
    value = std::max(value, steps);
  }
  LocalHours localHour;
  // Buckets without data keep -1; both loops skip them, so it is not used as a key.
  std::vector<int> hourOf(buckets.size(), -1);
  std::map<int, qint64> lastIndexOfHour;
  for (size_t i = 0; i < buckets.size(); ++i) {
    if (!buckets[i].hasData) continue;
    hourOf[i] = localHour(buckets[i].start);
    // try_emplace sets the first index seen for the hour and leaves an existing one alone; the
    // next line raises it. Only buckets with data take part, so at 08:20 the half hour from 08:00
    // is the last of its hour, and after 08:30 the next one is.
    qint64 &last = lastIndexOfHour.try_emplace(hourOf[i], buckets[i].index).first->second;
    last = std::max(last, buckets[i].index);
  }
  for (size_t i = 0; i < buckets.size(); ++i) {
    ActivityBucket &b = buckets[i];
    if (!b.hasData) continue;
    std::optional<qint64> remote;
    if (const auto q = quarterValue.find(i); q != quarterValue.end()) {
      remote = q->second;
    } else if (!hoursWithQuarters.count(hourOf[i]) && lastIndexOfHour[hourOf[i]] == b.index) {
      // A whole hour's count goes to the hour's last bucket only.
      if (const auto h = hourly.find(hourOf[i]); h != hourly.end()) remote = h->second;
    }
    if (remote && *remote > b.steps) b.steps = *remote;
  }
  return buckets;
}

// Only daytime blocks (09:00 to 20:59) are marked; before the first crossing nothing can be told.
Buckets VerificationController::markAwayBuckets(Buckets buckets, const std::vector<HomeCrossing> &crossings) {
  LocalHours localHour;
  for (ActivityBucket &b : buckets) {
    // Old marks are cleared first, since the list may already have been marked with other
    // crossings. A bucket thus ends as away, home or unknown, and unknown is what remains when any
    // check below stops.
    b.isAway.reset();
    if (!b.hasData || crossings.empty()) continue;
    const int hour = localHour(b.start);
    if (hour < 9 || hour > 20) continue;
    // The state at the bucket's start stands for the whole bucket; a crossing inside it shows from
    // the next one on.
    if (const std::optional<bool> home = HomePlaceStore::isHomeAt(b.start, crossings)) b.isAway = !*home;
  }
  return buckets;
}

Buckets VerificationController::markAwayForSignedInUser(Buckets buckets) {
  // Signed out, the anonymous user's crossings count.
  const QString user = platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
  return markAwayBuckets(std::move(buckets), HomePlaceStore::shared().crossings(user));
}

// The fetch saves under this key and the cache read looks it up, so both must pass the same start
// of day.
QString VerificationController::otherDevicesCacheKey(Date dayStart) {
  return QStringLiteral("device_days_other_") + deviceDayText(dayStart);
}

// Replaces the day's remote maps with what these rows hold, then brings the buckets already cached
// for that day up to date. The day s must be a local start of day, because it is the map key and
// is compared for equality below. Without an end, the next calendar day is used.
void VerificationController::applyOtherDeviceRows(const std::vector<DeviceDayRow> &rows, Date s,
                                                  std::optional<Date> e) {
  const Date dayEnd = e ? *e : platform::Calendar::addingDays(s, 1);
  std::vector<FilterRemoteTrafficBlock> blocks;
  StepsByIndex hourly, quarterly;
  // Several devices can report the same hour or quarter. The highest count wins, because the same
  // walk may be counted by each of them.
  const auto raise = [](StepsByIndex &map, int key, qint64 steps) {
    qint64 &value = map[key];
    value = std::max(value, steps);
  };
  for (const DeviceDayRow &row : rows) {
    // Rows are cut by UTC day, so they can carry parts of the neighbouring local days. Blocks that
    // touch the day are kept; steps must start in it.
    for (FilterRemoteTrafficBlock &b : row.trafficBlocks())
      if (b.blockStart < dayEnd && b.blockStart.addingTimeInterval(kUseBlockSeconds) > s) blocks.push_back(std::move(b));
    for (const auto &[hourStart, steps] : row.hourlySteps())
      if (platform::Calendar::startOfDay(hourStart) == s)
        raise(hourly, platform::Calendar::components(hourStart).hour, steps);
    for (const auto &[quarterStart, steps] : row.quarterSteps()) {
      if (platform::Calendar::startOfDay(quarterStart) != s) continue;
      // Quarters since local midnight: 08:15 is 29700 seconds, and 29700 / 900 = 33.
      const double key = std::trunc(quarterStart.timeIntervalSince(s) / kUseBlockSeconds);
      if (key >= 0) raise(quarterly, int(key), steps);
    }
  }
  // The entries are written even when empty, and that marks the day as loaded for loadDay.
  setDayEntry(dailyRemoteBlocks, s, blocks);
  setDayEntry(dailyRemoteSteps, s, hourly);
  setDayEntry(dailyRemoteStepsQuarter, s, quarterly);

  // The day's cached buckets take the new values; days still to be cached merge them when they are.
  const auto remerge = [&](platform::Published<DayBuckets> &cache, bool hourlyBuckets) {
    const auto it = cache.get().find(s);
    if (it == cache.get().end()) return;
    Buckets merged = mergeBlocksIntoBuckets(it->second, blocks, &applyRemoteTrafficBlocks);
    merged = hourlyBuckets ? mergeRemoteHourlySteps(std::move(merged), hourly)
                           : mergeRemoteSteps(std::move(merged), quarterly, hourly);
    merged = markAwayForSignedInUser(std::move(merged));
    setDayEntry(cache, s, std::move(merged));
  };
  // Whole-hour buckets match the hourly map one to one; the finer lists take quarters first.
  remerge(dailyHourlyBuckets, true);
  remerge(dailyDetailBuckets, false);
  remerge(dailyQuarterBuckets, false);
}

// The upload list is gathered before any merge. Afterwards a bucket may hold another device's
// count, which would then go up under this machine's id.
void VerificationController::storeQuarterBuckets(Buckets buckets, Date s) {
  StepPairs local;
  for (const ActivityBucket &b : buckets)
    if (b.hasData && b.steps > 0) local.emplace_back(b.start, b.steps);
  if (!local.empty()) platform::detach(uploadQuarterSteps(std::move(local)));
  // Uses whatever remote data is known by now. If the rows arrive later, applyOtherDeviceRows
  // merges them into the stored list, so either order of arrival works.
  buckets = mergeBlocksIntoBuckets(std::move(buckets), dayEntryOr(dailyRemoteBlocks.get(), s), &applyRemoteTrafficBlocks);
  buckets = mergeRemoteSteps(std::move(buckets), dayEntryOr(dailyRemoteStepsQuarter.get(), s),
                             dayEntryOr(dailyRemoteSteps.get(), s));
  buckets = markAwayForSignedInUser(std::move(buckets));
  setDayEntry(dailyQuarterBuckets, s, std::move(buckets));
}

// Takes the same merges as the quarter list, but uploads nothing.
void VerificationController::storeDetailBuckets(Buckets buckets, Date s) {
  buckets = mergeBlocksIntoBuckets(std::move(buckets), dayEntryOr(dailyRemoteBlocks.get(), s), &applyRemoteTrafficBlocks);
  buckets = mergeRemoteSteps(std::move(buckets), dayEntryOr(dailyRemoteStepsQuarter.get(), s),
                             dayEntryOr(dailyRemoteSteps.get(), s));
  buckets = markAwayForSignedInUser(std::move(buckets));
  setDayEntry(dailyDetailBuckets, s, std::move(buckets));
}

}  // namespace vantry
