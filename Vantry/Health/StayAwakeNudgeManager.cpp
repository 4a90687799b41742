/*
 * Keeps the log of nudges and schedules the repeating hourly report, with all lasting state in
 * UserDefaults. A notification enters through recordPresented or recordOpened, moves to the main
 * thread and reaches recordOnce, which drops it if its key is already stored and otherwise has
 * appendEvent write the log and publish it. A shown report also leads back into scheduleReport, so
 * the next one carries the step count of that moment. The stored log runs oldest first and the
 * published one newest first, and code that touches either has to respect that.
 */
#include "StayAwakeNudgeManager.h"

#include "Health/AppNotificationCoordinator.h"
#include "Health/VerificationController.h"

#include "platform/core/Async.h"
#include "platform/core/Calendar.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vantry {
namespace stay_awake_nudge_detail {

const QString kReportingKey = QStringLiteral("stayAwakeNudge.isReporting");
const QString kStepGoalKey = QStringLiteral("stayAwakeNudge.stepGoal");
const QString kLeadMinutesKey = QStringLiteral("stayAwakeNudge.leadMinutes");
const QString kEventsKey = QStringLiteral("stayAwakeNudge.events");
const QString kRecordedKey = QStringLiteral("stayAwakeNudge.recordedShown");

std::unique_ptr<StayAwakeNudgeManager> &instance() {
  // Held by pointer so that resetSharedForTesting can destroy the manager; references taken from
  // shared() before that are then dangling.
  static std::unique_ptr<StayAwakeNudgeManager> manager;
  return manager;
}

// With no application object there is no main thread to compare with, so the calling thread counts
// as main and the work runs at once.
bool onMainThread() {
  const QCoreApplication *app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// The stored log, oldest first; anything that does not decode whole reads as empty.
std::vector<NudgeEvent> storedEvents() {
  std::vector<NudgeEvent> events;
  const auto data = platform::UserDefaults::standard().data(kEventsKey);
  if (!data) return events;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isArray()) return events;
  for (const QJsonValue &v : doc.array()) {
    std::optional<NudgeEvent> e = NudgeEvent::fromJson(v);
    if (!e) return {};
    events.push_back(std::move(*e));
  }
  return events;
}

// The sort is stable, so events with equal dates stay in the order they were added.
std::vector<NudgeEvent> newestFirst(std::vector<NudgeEvent> events) {
  std::stable_sort(events.begin(), events.end(), [](const NudgeEvent &a, const NudgeEvent &b) { return a.date > b.date; });
  return events;
}

// Gives a value only for a JSON number that is whole: 12 is taken, 12.5 and the text "12" are not.
// Below the limit of 9.0e15, which is just under 2^53, a double holds each whole number exactly,
// so the cast loses nothing.
std::optional<qint64> integerEntry(const QJsonObject &info, const QString &key) {
  const QJsonValue v = info.value(key);
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != std::trunc(d) || std::abs(d) > 9.0e15) return std::nullopt;
  return static_cast<qint64>(d);
}

// The steps of the hour under way as the sensor hub holds them: today's hourly
// bucket (the larger of this machine's and the other devices' counts), else the
// other devices' count alone; 0 when neither is loaded.
qint64 currentHourSteps(platform::Date now) {
  const VerificationController &hub = VerificationController::shared();
  const platform::Date dayStart = platform::Calendar::startOfDay(now);
  const auto &days = hub.dailyHourlyBuckets.get();
  // A bucket includes its start and excludes its end, so 15:00:00 belongs to the 15:00 bucket and
  // not to the one before. If the day is loaded but no bucket contains the moment, the search goes
  // on to the other devices' counts.
  if (const auto day = days.find(dayStart); day != days.end())
    for (const ActivityBucket &b : day->second)
      if (b.start <= now && now < b.end) return b.steps;
  const auto &remote = hub.dailyRemoteSteps.get();
  if (const auto day = remote.find(dayStart); day != remote.end())
    if (const auto hour = day->second.find(platform::Calendar::components(now).hour); hour != day->second.end())
      return hour->second;
  return 0;
}

// Midnight and noon both read 12; 15 reads 3.
int twelveHour(int hour) { return hour % 12 == 0 ? 12 : hour % 12; }

}  // namespace stay_awake_nudge_detail

using namespace stay_awake_nudge_detail;

// Optional fields are left out when empty, and fromJson reads a left-out field as empty, so an
// event survives the round trip. The key names are the stored format and must match in both
// methods.
QJsonObject NudgeEvent::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
                {QStringLiteral("date"), date.timeIntervalSinceReferenceDate()},
                {QStringLiteral("source"), source},
                {QStringLiteral("appState"), appState},
                {QStringLiteral("action"), action}};
  if (stepsThisHour) o.insert(QStringLiteral("stepsThisHour"), static_cast<double>(*stepsThisHour));
  if (title) o.insert(QStringLiteral("title"), *title);
  if (body) o.insert(QStringLiteral("body"), *body);
  return o;
}

// Strict on purpose of the caller: storedEvents discards the whole log when a single entry yields
// none. Making another field mandatory here would therefore empty logs already stored without it.
std::optional<NudgeEvent> NudgeEvent::fromJson(const QJsonValue &value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  NudgeEvent e;
  e.id = QUuid::fromString(o.value(QStringLiteral("id")).toString());
  const QJsonValue date = o.value(QStringLiteral("date"));
  const QJsonValue source = o.value(QStringLiteral("source"));
  const QJsonValue appState = o.value(QStringLiteral("appState"));
  const QJsonValue action = o.value(QStringLiteral("action"));
  if (e.id.isNull() || !date.isDouble() || !source.isString() || !appState.isString() || !action.isString())
    return std::nullopt;
  e.date = platform::Date::fromReferenceSeconds(date.toDouble());
  e.source = source.toString();
  e.appState = appState.toString();
  e.action = action.toString();
  // Missing and null both pass and leave the field empty; false means a value of the wrong type,
  // which rejects the event.
  const auto optionalText = [&o](const char *key, std::optional<QString> &into) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) return true;
    if (!v.isString()) return false;
    into = v.toString();
    return true;
  };
  const QJsonValue steps = o.value(QStringLiteral("stepsThisHour"));
  if (!steps.isUndefined() && !steps.isNull()) {
    // A step count that is present but not a whole number rejects the event instead of passing as
    // absent.
    e.stepsThisHour = integerEntry(o, QStringLiteral("stepsThisHour"));
    if (!e.stepsThisHour) return std::nullopt;
  }
  if (!optionalText("title", e.title) || !optionalText("body", e.body)) return std::nullopt;
  return e;
}

StayAwakeNudgeManager &StayAwakeNudgeManager::shared() {
  auto &m = instance();
  if (!m) m = std::make_unique<StayAwakeNudgeManager>();
  return *m;
}

void StayAwakeNudgeManager::resetSharedForTesting() { instance().reset(); }

void StayAwakeNudgeManager::installHandlers() {
  // The hooks look up shared() at each notification and hold no manager, so they still reach a
  // live one after a reset.
  AppNotificationCoordinator::setStayAwakeHandlers(
      {[](const platform::DeliveredNotification &n, std::function<void(platform::NotificationPresentation)> done) {
         shared().recordPresented(n, std::move(done));
       },
       [](const platform::NotificationResponse &r, std::function<void()> done) {
         shared().recordOpened(r, std::move(done));
       }});
}

StayAwakeNudgeManager::StayAwakeNudgeManager() { loadSettings(); }

void StayAwakeNudgeManager::loadSettings() {
  const auto &defaults = platform::UserDefaults::standard();
  events_ = newestFirst(storedEvents());
  isReportingOn_ = defaults.boolValue(kReportingKey);
  // The goal and the lead time are replaced only when their key exists; otherwise the initial 250
  // steps and 10 minutes from the class stay.
  if (defaults.contains(kStepGoalKey)) stepGoalPerHour_ = defaults.integer(kStepGoalKey);
  if (defaults.contains(kLeadMinutesKey)) leadMinutes_ = defaults.integer(kLeadMinutesKey);
}

// The hourly report reuses one identifier for each delivery, so the second tells the deliveries
// apart. The fraction is cut: a delivery at 1000.9 seconds gives "stay-awake-hourly-report|1000".
QString StayAwakeNudgeManager::deduplicationKey(const platform::DeliveredNotification &notification) {
  const auto seconds = static_cast<qint64>(std::trunc(notification.date.timeIntervalSince1970()));
  return notification.request.identifier + u'|' + QString::number(seconds);
}

bool StayAwakeNudgeManager::recordOnce(const platform::DeliveredNotification &notification, const QString &source,
                                       const QString &action) {
  auto &defaults = platform::UserDefaults::standard();
  const QString key = deduplicationKey(notification);
  // Kept in the order they were added, so the cap drops the oldest keys.
  QStringList keys = defaults.stringArray(kRecordedKey);
  // The key does not include the source, so shown and tapped share it: whichever hook comes first
  // writes the entry, and the other adds nothing.
  if (keys.contains(key)) return false;
  keys.append(key);
  // With 401 keys the first one goes. The key cap is larger than the event cap, and each event
  // adds one key, so a key lasts at least as long as its event.
  if (keys.size() > kMaxRecordedKeys) keys.erase(keys.begin(), keys.end() - kMaxRecordedKeys);
  defaults.set(kRecordedKey, QJsonArray::fromStringList(keys));

  const platform::NotificationContent &content = notification.request.content;
  NudgeEvent e;
  e.id = QUuid::createUuid();
  e.date = notification.date;
  e.source = source;
  e.appState = QStringLiteral("foreground");
  // Reads back the "steps" entry that makeReportContent puts in the notification; without it the
  // event simply has no step count.
  e.stepsThisHour = integerEntry(content.userInfo, QStringLiteral("steps"));
  e.action = action;
  e.title = content.title;
  e.body = content.body;
  appendEvent(e);
  return true;
}

void StayAwakeNudgeManager::appendEvent(const NudgeEvent &event) {
  // Starts from the stored list, not from events_, because the store is oldest first and the cap
  // below erases from the front.
  std::vector<NudgeEvent> log = storedEvents();
  log.push_back(event);
  if (log.size() > static_cast<size_t>(kMaxEvents)) log.erase(log.begin(), log.end() - kMaxEvents);
  QJsonArray array;
  for (const NudgeEvent &e : log) array.append(e.toJson());
  platform::UserDefaults::standard().setData(kEventsKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
  events_ = newestFirst(std::move(log));
}

void StayAwakeNudgeManager::recordPresented(const platform::DeliveredNotification &notification,
                                            std::function<void(platform::NotificationPresentation)> completion) {
  if (!onMainThread()) {
    // Notification and completion are captured by value, since the caller's references may be gone
    // when the main thread gets to them. The second call finds itself on main and falls through to
    // the work.
    platform::onMain([this, notification, completion = std::move(completion)]() mutable {
      recordPresented(notification, std::move(completion));
    });
    return;
  }
  // The result is ignored, so a notification already logged still renews the report and still gets
  // its completion.
  recordOnce(notification, QStringLiteral("Notification shown"), QStringLiteral("Report shown (app open)"));
  if (isReportingOn_.get()) scheduleReport(currentHourSteps(platform::Date::now()));
  if (completion) completion(platform::NotificationPresentation::bannerListSound());
}

void StayAwakeNudgeManager::recordOpened(const platform::NotificationResponse &response,
                                         std::function<void()> completion) {
  if (!onMainThread()) {
    platform::onMain([this, response, completion = std::move(completion)]() mutable {
      recordOpened(response, std::move(completion));
    });
    return;
  }
  recordOnce(response.notification, QStringLiteral("Notification tapped"), QStringLiteral("You opened the report"));
  if (completion) completion();
}

int StayAwakeNudgeManager::reportMinute(qint64 leadMinutes) {
  // The inner clamp keeps the subtraction from overflowing on extreme stored values, the outer one
  // keeps a valid minute. A lead of 10 gives 50, 0 gives 60 and so 59, and 90 is cut to 61, gives
  // -1 and so 0.
  return static_cast<int>(std::clamp<qint64>(60 - std::clamp<qint64>(leadMinutes, -1, 61), 0, 59));
}

QString StayAwakeNudgeManager::hourWindowLabel(platform::Date at) {
  const platform::DateComponents c = platform::Calendar::components(at);
  // Goes back to the full hour by local minutes and seconds: 15:20:30 loses 1230 seconds. The end
  // hour is then read from the calendar again, so a clock moved forward shows, as in "1–3 AM".
  const platform::Date start = at.addingTimeInterval(-(c.minute * 60.0 + c.second + c.nanosecond / 1e9));
  const platform::Date end = start.addingTimeInterval(3600);
  const int endHour = platform::Calendar::components(end).hour;
  const QLocale locale;
  // The half of the day follows the end hour alone: 11:20 gives "11–12 PM" and 23:20 gives "11–12
  // AM".
  return locale.toString(twelveHour(c.hour)) + QStringLiteral("–") + locale.toString(twelveHour(endHour)) + u' ' +
         (endHour < 12 ? locale.amText() : locale.pmText());
}

platform::NotificationContent StayAwakeNudgeManager::makeReportContent(qint64 steps, const QString &hourLabel) const {
  const qint64 goal = stepGoalPerHour_.get();
  const QString s = QString::number(steps);
  platform::NotificationContent content;
  // Reaching the goal exactly counts as met: 250 steps against 250 take the second text, in line
  // with goalMet below.
  if (steps < goal) {
    content.title = QStringLiteral("Quick — get moving! 🏃");
    content.body = QStringLiteral("You haven't moved much — only ") + s + QStringLiteral(" steps from ") + hourLabel +
                   QStringLiteral(". There's still time to hit ") + QString::number(goal) + QStringLiteral(" this hour.");
  } else {
    content.title = QStringLiteral("Nice — you already hit your goal! 🎉");
    content.body = s + QStringLiteral(" steps from ") + hourLabel + QStringLiteral(". Keep it up.");
  }
  content.defaultSound = true;
  content.userInfo = QJsonObject{{QStringLiteral("steps"), static_cast<double>(steps)},
                                 {QStringLiteral("hourLabel"), hourLabel},
                                 {QStringLiteral("goalMet"), steps >= goal}};
  return content;
}

void StayAwakeNudgeManager::scheduleReport(qint64 steps) {
  auto &center = platform::NotificationCenter::current();
  QStringList ids{QString::fromLatin1(kReportIdentifier)};
  for (int n = 0; n < 60; ++n) ids << QStringLiteral("stay-awake-hourly-") + QString::number(n);
  // Clears pending requests before looking at the switch, so a call with reporting off cancels the
  // report and a call with it on never leaves two.
  center.removePendingNotificationRequests(ids);
  if (!isReportingOn_.get()) return;

  platform::NotificationDateComponents when;
  // Only minute and second are set, so the repeating trigger matches once in each hour; a lead of
  // 10 fires at 50 minutes past.
  when.minute = reportMinute(leadMinutes_.get());
  when.second = 0;
  platform::NotificationRequest request;
  request.identifier = QString::fromLatin1(kReportIdentifier);
  request.content = makeReportContent(steps, hourWindowLabel(platform::Date::now()));
  request.trigger = platform::NotificationTrigger::matching(when, true);
  center.add(request, [this](bool added) {
    if (!added) backgroundDeliveryError_ = QStringLiteral("The hourly report could not be scheduled.");
  });
}

}  // namespace vantry
