#include "DayReportStore.h"

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Health/DeviceDaySleep.h"
#include "Social/DayReportBuilder.h"
#include "Verification/VerificationJobQueue.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDateTime>
#include <QJsonDocument>

#include <cmath>
#include <memory>
#include <set>

namespace vantry {
namespace day_report_store_detail {

constexpr platform::json::DateForm kDates = platform::json::DateForm::Iso8601;

std::unique_ptr<DayReportStore> &instance() {
  static std::unique_ptr<DayReportStore> store;
  return store;
}

// Device-day rows are filed under UTC days.
struct SleepInputs {
  DayNights nights;
  DayNaps naps;
  // False when the device days could neither be fetched nor read from the cache.
  bool known = true;
};

// Nights and naps inferred from the user's device days around the first
// habit with a bed and wake time, from 31 days before today on.
QCoro::Task<SleepInputs> sleepInputs(std::vector<UserHabit> habits, QString userId, platform::Date startOfToday) {
  SleepInputs out;
  std::optional<std::pair<QString, QString>> window;
  for (const UserHabit &h : habits) {
    window = h.bedWakeWindow();
    if (window) break;
  }
  if (!window) co_return out;
  const platform::Date windowStart = platform::Calendar::addingDays(startOfToday, -31);
  const platform::Date fetchStart = platform::Calendar::addingDays(windowStart, -1);
  const auto cached = RemoteDataCache::shared().readList<DeviceDayRow>(
      QStringLiteral("device_days_calendar"), userId, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  const std::optional<std::vector<DeviceDayRow>> fetched = co_await FilterUptimeService::shared().fetchDeviceDays(
      utcDayKey(fetchStart), utcDayKey(platform::Date::now()), FilterUptimeService::DeviceDayScope::all, std::nullopt);
  const std::vector<DeviceDayRow> rows = fetched ? *fetched : cached.value_or(std::vector<DeviceDayRow>{});
  out.known = fetched || cached;
  if (rows.empty()) co_return out;
  out.nights = inferredNights(rows, window->first, window->second, windowStart, platform::Date::now());
  out.naps = inferredNaps(rows, window->first, window->second, windowStart, platform::Date::now());
  co_return out;
}

}  // namespace day_report_store_detail

DayReportStore &DayReportStore::shared() {
  auto &p = day_report_store_detail::instance();
  if (!p) p.reset(new DayReportStore());
  return *p;
}

void DayReportStore::resetSharedForTesting() { day_report_store_detail::instance().reset(); }

QString DayReportStore::storeFilePath() {
  return platform::Paths::documentPath(QString::fromLatin1(kFileName));
}

DayReportStore::Record DayReportStore::readStoreFile() {
  const auto read =
      platform::DocumentStore::readJson(storeFilePath(), platform::store_limits::dayReports, [](const QJsonDocument &doc) { return doc.isObject(); });
  Record record;
  if (read.state != platform::DocumentStore::ReadState::Ok) return record;
  const QJsonObject byUser = read.document.object();
  for (auto user = byUser.begin(); user != byUser.end(); ++user) {
    std::map<QString, DayReport> &days = record[user.key()];
    const QJsonObject byDay = user.value().toObject();
    for (auto day = byDay.begin(); day != byDay.end(); ++day) {
      QString error;
      if (auto report = DayReport::fromJson(day.value(), day_report_store_detail::kDates, &error))
        days.emplace(day.key(), std::move(*report));
      else
        platform::logWarning(QStringLiteral("[DayReportStore] skipped an unreadable day %1: %2").arg(day.key(), error));
    }
  }
  return record;
}

void DayReportStore::writeStoreFile(const Record &record) {
  QJsonObject byUser;
  for (const auto &[user, days] : record) {
    QJsonObject byDay;
    for (const auto &[day, report] : days) byDay.insert(day, report.toJson(day_report_store_detail::kDates));
    byUser.insert(user, byDay);
  }
  platform::DocumentStore::writeJson(storeFilePath(), QJsonDocument(byUser));
}

void DayReportStore::loadForUser(const QString &id) {
  if (id == userId) return;
  userId = id;
  if (id.isEmpty()) {
    published.clear();
    return;
  }
  Record record = readStoreFile();
  auto mine = record.find(id);
  published = mine != record.end() ? std::move(mine->second) : std::map<QString, DayReport>{};
}

void DayReportStore::savePublished() {
  if (userId.isEmpty()) return;
  Record record = readStoreFile();
  record[userId] = published;
  writeStoreFile(record);
}

void DayReportStore::forgetUser(const QString &id) {
  Record record = readStoreFile();
  record.erase(id);
  writeStoreFile(record);
  // `userId` stays: the next pass for the same user sends every day anew.
  if (userId == id) published.clear();
}

void DayReportStore::schedulePublish() { platform::detach(publishAfterDelay()); }

QCoro::Task<> DayReportStore::publishAfterDelay() {
  co_await platform::sleepOnClock(10);
  co_await publishNow();
}

QCoro::Task<> DayReportStore::publishNow() {
  if (isPublishing) {
    publishAgainWhenDone = true;
    co_return;
  }
  isPublishing = true;
  co_await publishChangedDays();
  while (publishAgainWhenDone) {
    publishAgainWhenDone = false;
    co_await publishChangedDays();
  }
  isPublishing = false;
}

QCoro::Task<> DayReportStore::publishChangedDays() {
  namespace d = day_report_store_detail;
  if (userId.isEmpty()) co_return;
  const QString user = userId;
  const platform::Date startOfToday = platform::Calendar::startOfDay(platform::Date::now());

  std::map<QString, QString> habitNames;
  const std::vector<UserHabit> habits = HabitController::shared().habits.get();
  for (const UserHabit &h : habits)
    if (h.id) habitNames[h.id->toString(QUuid::WithoutBraces).toLower()] = h.templateName;

  const d::SleepInputs sleep = co_await d::sleepInputs(habits, user, startOfToday);
  // The user changed while the device days were read: that pass is theirs to run.
  if (userId != user) co_return;
  // The health water reader yields nothing on this system.
  const std::vector<DayReport> reports = buildDayReports(user, VerificationJobQueue::shared().jobs.get(), habitNames,
                                                         sleep.nights, sleep.naps, DayWater{});

  // Today and the 31 days before it.
  const QString cutoff = dayKeyString(platform::Calendar::addingDays(startOfToday, -31));
  std::vector<DayReport> changed;
  std::set<QString> kept;
  for (const DayReport &r : reports) {
    if (r.day < cutoff) continue;
    kept.insert(r.day);
    const auto was = published.find(r.day);
    if (was == published.end() || !(was->second == r)) changed.push_back(r);
  }
  // A published day with nothing left (its recording withdrawn) must not stay
  // on friends' screens. Unread sleep evidence is no reason to withdraw a day.
  std::vector<QString> withdrawn;
  if (sleep.known)
    for (const auto &[day, report] : published)
      if (day >= cutoff && !kept.count(day)) withdrawn.push_back(day);
  if (changed.empty() && withdrawn.empty()) co_return;

  bool wrote = false;
  if (!changed.empty()) {
    std::vector<DayReportRow> rows;
    for (const DayReport &r : changed)
      rows.push_back(DayReportRow{dayReportRowId(r.userId, r.day), r.userId, r.day, r.recordings, r.sleepStart,
                                  r.wakeAt, r.naps, r.waterMilliliters});
    const bool sent = co_await SharingService::shared().upsertDayReports(std::move(rows));
    if (sent && userId == user) {
      for (const DayReport &r : changed) published[r.day] = r;
      wrote = true;
    }
  }
  if (!withdrawn.empty() && userId == user) {
    std::vector<QString> ids;
    for (const QString &day : withdrawn) ids.push_back(dayReportRowId(user, day));
    QueryItems query;
    query.emplace_back(QStringLiteral("id"), *postgrest::inList(ids));
    const platform::Result<void> removed = co_await SharingService::shared().remove(QStringLiteral("day_reports"), query);
    if (removed.ok() && userId == user) {
      for (const QString &day : withdrawn) published.erase(day);
      wrote = true;
    }
  }
  if (!wrote) co_return;
  savePublished();
  lastPublishedAt = platform::Date::now();
}

}  // namespace vantry
