// The traffic upload pass and the attendance sampler that paces it.
#include "NetworkFilterController.h"

#include "FilterUptimeService.h"

#include "filter-model/src/DeviceDayRow.h"
#include "filter-model/src/FilterAppGroupStore.h"
#include "filter-model/src/FilterDeviceID.h"
#include "filter-model/src/FilterIdleTime.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/UserDefaultsDate.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace vantry {

namespace {

constexpr double kDay = 86400;
constexpr double kKeepSeconds = 259200;  // what the suite keeps, and the first cursor
constexpr double kPruneAfter = 604800;
constexpr double kSamplePeriod = 15;
constexpr double kTallyKeep = 1800;
constexpr int kSamplesPerSync = 8;

platform::Date utcMidnight(platform::Date at) {
  return platform::Date::fromUnixSeconds(std::floor(at.timeIntervalSince1970() / kDay) * kDay);
}

platform::UserDefaults &standardDefaults() { return platform::UserDefaults::standard(); }

}  // namespace

// ---- Attendance folding.

std::vector<FilterTrafficBlock> NetworkFilterController::applyAttendance(std::vector<FilterTrafficBlock> blocks,
                                                                         const std::map<platform::Date, qint64> &tally) {
  for (FilterTrafficBlock &block : blocks) {
    const auto it = tally.find(block.start);
    if (it == tally.end()) continue;
    block.unlockedSeconds = std::max(block.unlockedSeconds.value_or(it->second), it->second);
  }
  return blocks;
}

std::vector<FilterTrafficBlock> NetworkFilterController::addCurrentAttendanceBlock(
    std::vector<FilterTrafficBlock> blocks, const std::map<platform::Date, qint64> &tally, platform::Date now) {
  const platform::Date quarter = FilterTrafficBlock::blockStart(now);
  const auto it = tally.find(quarter);
  if (it == tally.end()) return blocks;
  if (std::any_of(blocks.begin(), blocks.end(), [&](const FilterTrafficBlock &b) { return b.start == quarter; }))
    return applyAttendance(std::move(blocks), tally);
  FilterTrafficBlock block;
  block.start = quarter;
  block.totalQueryCount = 0;
  block.unlockedSeconds = it->second;
  blocks.push_back(std::move(block));
  return blocks;
}

std::vector<FilterTrafficBlock> NetworkFilterController::blocksToUpload(const std::vector<FilterTrafficBlock> &saved,
                                                                        const std::optional<platform::Date> &cursor,
                                                                        platform::Date now) {
  // The block at the cursor and the one before it go up again each pass.
  const platform::Date from =
      cursor.value_or(now.addingTimeInterval(-kKeepSeconds)).addingTimeInterval(-FilterTrafficBlock::kBlockSeconds);
  std::vector<FilterTrafficBlock> chosen;
  std::copy_if(saved.begin(), saved.end(), std::back_inserter(chosen),
               [&](const FilterTrafficBlock &b) { return b.start >= from; });
  return chosen;
}

// ---- The upload pass.

QCoro::Task<> NetworkFilterController::syncTrafficBlocks(bool pruneRemote) {
  if (cloudSyncInFlight_) co_return;
  cloudSyncInFlight_ = true;
  const int generation = generation_;
  FilterUptimeService &account = FilterUptimeService::shared();
  // The suite is looked up again after every wait: the one seen before may
  // be gone by then (tests reset the stores between cases).
  const auto suite = [] { return filterAppGroupDefaults(); };
  const platform::Date now = platform::Clock::now();
  const platform::Date today = utcMidnight(now);
  const platform::Date yesterday = today.addingTimeInterval(-kDay);

  if (!pulledOwnDayRows_) {
    const std::optional<std::vector<DeviceDayRow>> rows = co_await account.fetchDeviceDays(
        deviceDayText(yesterday), deviceDayText(today), FilterUptimeService::DeviceDayScope::thisDevice, std::nullopt);
    if (rows) {
      pulledOwnDayRows_ = true;
      if (!rows->empty()) mergeSavedTrafficBlocks(mergeTrafficBlocks(loadTrafficBlocks(suite()), *rows), suite());
    }
  }

  if (runState.get() == FilterRunState::on) {
    FilterProviderMessage get;
    get.command = FilterProviderCommand::getTrafficBlocks;
    const std::optional<FilterDiagSnapshot> reply = co_await sendProviderMessage(std::move(get));
    if (reply && reply->trafficBlocks && !reply->trafficBlocks->empty()) {
      const std::vector<FilterTrafficBlock> &received = *reply->trafficBlocks;
      // The daemon drops what it is acknowledged: only blocks the suite really
      // took are acknowledged, so a failed save leaves them with the daemon.
      if (mergeSavedTrafficBlocks(applyAttendance(received, appAttendedTally_), suite())) {
        FilterProviderMessage ack;
        ack.command = FilterProviderCommand::ackTrafficBlocks;
        std::vector<platform::Date> starts;
        for (const FilterTrafficBlock &b : received) starts.push_back(b.start);
        ack.blockStarts = std::move(starts);
        co_await sendProviderMessage(std::move(ack));
      } else {
        platform::logWarning(QStringLiteral("[VTYFilter] traffic blocks not saved; left with the filter daemon"));
      }
    }
  }

  const QString cursorKey = QLatin1String(FilterStandardKeys::kTrafficUploadedThrough);
  const std::optional<platform::Date> cursor = platform::defaults::date(standardDefaults(), cursorKey);
  const std::vector<FilterTrafficBlock> saved =
      addCurrentAttendanceBlock(applyAttendance(loadTrafficBlocks(suite()), appAttendedTally_), appAttendedTally_, now);
  mergeSavedTrafficBlocks(saved, suite());

  std::vector<FilterTrafficBlock> upload = blocksToUpload(saved, cursor, now);
  if (!upload.empty()) {
    platform::Date latest = upload.front().start;
    for (const FilterTrafficBlock &b : upload) latest = std::max(latest, b.start);
    const bool uploaded = co_await account.uploadTrafficBlocks(std::move(upload));
    if (uploaded && generation == generation_) platform::defaults::setDate(standardDefaults(), cursorKey, latest);
  }

  std::vector<FilterTrafficBlock> recent;
  std::copy_if(saved.begin(), saved.end(), std::back_inserter(recent),
               [&](const FilterTrafficBlock &b) { return b.start >= yesterday; });
  if (!recent.empty()) {
    std::vector<DeviceDayRow> rows = DeviceDayRow::fromLocalBlocks(recent, FilterDeviceID::current(), QStringLiteral("macos"));
    co_await account.uploadDeviceDays(std::move(rows));
  }

  if (pruneRemote) {
    co_await account.pruneTrafficBlocks(now.addingTimeInterval(-kPruneAfter));
    co_await account.pruneActivityHours(now.addingTimeInterval(-kPruneAfter));
  }
  if (generation == generation_) cloudSyncInFlight_ = false;
}

// ---- Attendance.

std::map<platform::Date, qint64> NetworkFilterController::tallyAfterSample(std::map<platform::Date, qint64> tally,
                                                                           platform::Date now, double idleSeconds) {
  tally[FilterTrafficBlock::blockStart(now)] += idleSeconds < kSamplePeriod ? qint64(kSamplePeriod) : 0;
  const platform::Date cutoff = now.addingTimeInterval(-kTallyKeep);
  std::erase_if(tally, [&](const auto &entry) { return entry.first <= cutoff; });
  return tally;
}

void NetworkFilterController::loadAttendanceTally() {
  const std::optional<QByteArray> data =
      standardDefaults().data(QLatin1String(FilterStandardKeys::kAppAttendanceTally));
  if (!data) return;
  const QJsonDocument document = QJsonDocument::fromJson(*data);
  if (!document.isObject()) return;
  const platform::Date cutoff = platform::Clock::now().addingTimeInterval(-kTallyKeep);
  std::map<platform::Date, qint64> tally;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool number = false;
    const double seconds = it.key().toDouble(&number);
    if (!number || !it.value().isDouble()) continue;
    const platform::Date start = platform::Date::fromUnixSeconds(seconds);
    if (start > cutoff) tally[start] = qint64(it.value().toDouble());
  }
  appAttendedTally_ = std::move(tally);
}

void NetworkFilterController::saveAttendanceTally() const {
  QJsonObject object;
  // Keys as the decimal text of a floating-point number ("1700000100.0").
  for (const auto &[start, seconds] : appAttendedTally_)
    object.insert(QString::number(qint64(start.timeIntervalSince1970())) + QStringLiteral(".0"), seconds);
  standardDefaults().setData(QLatin1String(FilterStandardKeys::kAppAttendanceTally),
                             QJsonDocument(object).toJson(QJsonDocument::Compact));
}

namespace {

// The sampling timer: every 15 s of the platform clock until the controller is reset.
QCoro::Task<> sampleEvery15Seconds(NetworkFilterController *controller, std::function<bool()> current) {
  for (;;) {
    const bool slept = co_await platform::sleepOnClock(kSamplePeriod);
    if (!slept || !current()) break;
    controller->sampleAttendance();
  }
}

}  // namespace

void NetworkFilterController::startAttendanceSampling() {
  if (attendanceTimerStarted_) return;
  attendanceTimerStarted_ = true;
  const int generation = generation_;
  platform::detach(sampleEvery15Seconds(this, [this, generation] { return generation == generation_; }));
}

void NetworkFilterController::sampleAttendance() {
  // The session's idle monitor is the one reading on Linux; without it, no sample.
  const std::optional<quint64> idleNanoseconds = hidIdleTime();
  if (!idleNanoseconds) return;
  const platform::Date now = platform::Clock::now();
  appAttendedTally_ = tallyAfterSample(std::move(appAttendedTally_), now, double(*idleNanoseconds) / 1e9);
  saveAttendanceTally();
  platform::UserDefaults *suite = filterAppGroupDefaults();
  mergeSavedTrafficBlocks(
      addCurrentAttendanceBlock(applyAttendance(loadTrafficBlocks(suite), appAttendedTally_), appAttendedTally_, now),
      suite);
  if (++attendanceSamplesSinceSync_ >= kSamplesPerSync) {
    attendanceSamplesSinceSync_ = 0;
    platform::detach(syncTrafficBlocks(false));
  }
}

}  // namespace vantry
