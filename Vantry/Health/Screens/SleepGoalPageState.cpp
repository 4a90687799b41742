// The sleep goal page's loading, goal save and night diagnostics.
#include <QCoro/QCoroTask>
#include <cmath>

#include "Backend/RemoteDataCache.h"
#include "Social/SharingService.h"
#include "Filter/FilterUptimeService.h"
#include "Habits/HabitAmounts.h"
#include "Habits/HabitCompletionDay.h"
#include "Habits/HabitController.h"
#include "Habits/HabitGoal.h"
#include "Habits/HabitPendingEditRules.h"
#include "Health/HomePlaceStore.h"
#include "Health/VerificationController.h"
#include "Habits/ClockMinutes.h"
#include "SleepGoalPage.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateFormat.h"
#include "platform/core/UserDefaults.h"
#include "platform/system/Pasteboard.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Task.h"

namespace vantry {
namespace sleep_goal_state_detail {

namespace cal = platform::Calendar;

// A missing "user_id" becomes empty text here, so homeRowTitle and nightDiagnostics have a key to
// look up a home with. targetUserId reads the same entry but keeps its absence apart.
QString signedInUserId() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
}

QString shortTime(platform::Date d) {
  return platform::DateFormat::styled(d, platform::DateFormat::Style::none,
                                      platform::DateFormat::Style::shortStyle);
}

// Text to put straight after a clock time, so it brings its own leading space. No edge gives
// nothing at all, while an edge on the goal leaves the switch and gives " (On time)".
QString driftSuffix(const std::optional<SleepGoalSummary::Edge> &edge) {
  if (!edge) return {};
  using K = SleepGoalSummary::Edge::Kind;
  switch (edge->kind) {
    case K::late:
      return QStringLiteral(" (") + SleepGoalSummary::minutesText(edge->minutes) +
             QStringLiteral(" too late)");
    case K::early:
      return QStringLiteral(" (") + SleepGoalSummary::minutesText(edge->minutes) +
             QStringLiteral(" too early)");
    case K::onGoal:
      break;
  }
  return QStringLiteral(" (On time)");
}

// Assigns only a value that differs, so a reload that brings back equal data leaves the published
// field untouched. T needs an operator== that compares the whole content, or changes would be
// dropped.
template <class T>
void replaceWhenDifferent(platform::Published<T> &field, T value) {
  if (!(field.get() == value)) field = std::move(value);
}

}  // namespace sleep_goal_state_detail

namespace sgd = sleep_goal_state_detail;

// The reports handed in are what nightRead and publishedNight work from until loadCachedData or
// refreshPageData replaces them. They are set in the body through this, because the parameter
// hides the field of the same name.
SleepGoalPageState::SleepGoalPageState(UserHabit habit, std::optional<QString> ownerId,
                                       std::vector<DayReport> publishedReports,
                                       VerificationController &activity)
    : habit(std::move(habit)), ownerId(std::move(ownerId)), activity(activity) {
  this->publishedReports = std::move(publishedReports);
}

// The person whose data is shown: the owner when one was given, otherwise the signed-in user. With
// neither the result is nullopt, and loadCachedData and refreshPageData stop before they touch any
// field.
std::optional<QString> SleepGoalPageState::targetUserId() const {
  if (ownerId) return ownerId;
  return platform::UserDefaults::standard().string(QStringLiteral("user_id"));
}

// Gives 32 day starts, oldest first: 30 days ago at index 0, today at index 30 and tomorrow at
// index 31.
std::vector<platform::Date> SleepGoalPageState::pagerDays() {
  const platform::Date today = sgd::cal::startOfDay(platform::Date::now());
  std::vector<platform::Date> days;
  for (int offset = -30; offset <= 1; ++offset)
    days.push_back(sgd::cal::startOfDay(sgd::cal::addingDays(today, offset)));
  return days;
}

QString SleepGoalPageState::goalClockText(double hours) {
  // The clamp comes before the cast because converting a double outside the range of qint64 is
  // undefined. At the limit the product is 6e10, which fits.
  const double rounded = std::round(std::clamp(hours, -1e9, 1e9) * 60.0);
  qint64 m = qint64(rounded) % 1440;
  // The remainder keeps the sign of its left side in C++: -0.5 hours gives -30, and adding 1440
  // makes it 1410, or "23:30".
  if (m < 0) m += 1440;
  return QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

// The form in which a goal is both compared and saved: bed 22.5 and wake 7 become "22:30-07:00".
QString SleepGoalPageState::goalText(const SleepGoalEdit &edit) {
  return goalClockText(edit.bedHour) + u'-' + goalClockText(edit.wakeHour);
}

// Fills the edit from the habit as it stands after applyingPendingEdits, so a goal change that is
// still waiting shows in the editor. nightRead, by contrast, judges nights by the habit's own
// window.
void SleepGoalPageState::loadGoalEdit() {
  SleepGoalEdit seeded = edit.get();
  if (const auto window = applyingPendingEdits(habit).bedWakeWindow()) {
    // Each end is read by itself: a clock text that does not parse leaves that end of the edit as
    // it was. 1350 minutes become 22.5 hours.
    if (const auto bed = clockMinutes(window->first)) seeded.bedHour = *bed / 60.0;
    if (const auto wake = clockMinutes(window->second)) seeded.wakeHour = *wake / 60.0;
  }
  // Assigned directly, since setEdit would go on to autosaveGoalEdit while lastSavedConfig still
  // holds the old text.
  edit = seeded;
  // Seeding is no edit: only a goal that differs from this one is saved.
  lastSavedConfig = goalText(seeded);
}

// Fills the page from what is stored locally, without waiting for the network. The dial fields are
// needed for both kinds of page; reports and device rows are read only for a friend.
void SleepGoalPageState::loadCachedData() {
  const auto user = targetUserId();
  if (!user) return;
  RemoteDataCache &cache = RemoteDataCache::shared();
  // Without a cached list the records become empty, so none of another user's or an earlier load's
  // records stay on the dial.
  sgd::replaceWhenDifferent(dialRecords,
                          cache
                              .readList<FriendVerificationRecord>(
                                  QStringLiteral("verification_records"), *user,
                                  [](const QJsonValue &v) { return FriendVerificationRecord::fromJson(v); })
                              .value_or(std::vector<FriendVerificationRecord>{}));
  sgd::replaceWhenDifferent(dialStatusEvents, SharingService::shared().cachedFilterStatusHistory(*user));
  sgd::replaceWhenDifferent(dialDeviceStatuses, SharingService::shared().cachedFilterDevices(*user));
  if (!isFriendPage()) return;
  const auto reports = cache.readList<DayReport>(
      QStringLiteral("day_reports"), *user,
      [](const QJsonValue &v) { return DayReport::fromJson(v, platform::json::DateForm::Iso8601Lenient); });
  // An absent or empty cache is passed over here, unlike for the dial fields, so that the reports
  // given to the constructor stay in use.
  if (reports && !reports->empty()) sgd::replaceWhenDifferent(publishedReports, *reports);
  const auto rows = cache.readList<DeviceDayRow>(
      QStringLiteral("device_days"), *user, [](const QJsonValue &v) { return DeviceDayRow::fromJson(v); });
  // The flag is raised only when the cache really had rows; nightRead can then use them before
  // refreshPageData has finished.
  if (rows && !rows->empty()) {
    sgd::replaceWhenDifferent(friendDeviceDays, *rows);
    didLoadFriendDays = true;
  }
}

// Only for the user's own page, since both controllers work on this user's data. The sleep habit
// is evaluated at once from what is known, and once more when a missing sleep result has been
// worked out.
void SleepGoalPageState::evaluateLastNightIfNeeded() {
  if (isFriendPage()) return;
  HabitController::shared().evaluateSleepHabit();
  const auto window = habit.bedWakeWindow();
  // A result that is already there is kept, and without a bed and wake window there is nothing to
  // evaluate against.
  if (activity.latestSleepResult.get() || !window) return;
  // The callback ignores its flag: the habit is evaluated again whichever way the sleep evaluation
  // went.
  activity.evaluateSleep(window->first, window->second, 10,
                         [](bool) { HabitController::shared().evaluateSleepHabit(); });
}

// The way in for edits by the user. An equal value is dropped first, so it neither publishes again
// nor restarts the save delay.
void SleepGoalPageState::setEdit(const SleepGoalEdit &value) {
  if (edit.get() == value) return;
  edit = value;
  autosaveGoalEdit();
}

// Starts a delayed save and drops the one still waiting, so a run of quick changes ends in a
// single write of the last goal.
void SleepGoalPageState::autosaveGoalEdit() {
  if (isFriendPage()) return;
  const QString goal = goalText(edit.get());
  // The texts are compared, not the hours, so a change too small to alter the rounded minute saves
  // nothing.
  if (lastSavedConfig == goal) return;
  // Recorded when the save is planned, not when it is done. Going from goal A to B and back to A
  // within the delay therefore still differs from the recorded B, and the last step cancels B's
  // save and plans A's.
  lastSavedConfig = goal;
  if (autosaveTask_) autosaveTask_->cancel();
  // A new token for each save: the old one stays cancelled and would stop the new task as well.
  autosaveTask_ = platform::CancellationToken();
  platform::detach(saveSleepGoal(*autosaveTask_, habit, goal));
}

// Waits out the delay, then asks for the goal change on the controller's present copy of the
// habit. Token, habit and goal are taken by value because the coroutine is detached and runs on
// after its caller has returned.
QCoro::Task<> SleepGoalPageState::saveSleepGoal(platform::CancellationToken token, UserHabit habit,
                                                QString goal) {
  const bool waited = co_await ui::sleepFor(saveDelaySeconds, token);
  // Both checks are needed: the wait can be cut short, and the token can be cancelled just as the
  // wait ends.
  if (!waited || token.isCancelled()) co_return;
  HabitController &controller = HabitController::shared();
  // Fetched after the wait, so that changes made to the habit during the delay are not overwritten
  // with the older copy.
  UserHabit current = controller.currentHabit(habit);
  // A goal holds minutes and steps beside the text, so the present ones are carried over. Without
  // stored minutes they are parsed from the current configValue.
  const std::optional<qint64> minutes =
      current.meditationMinutes ? current.meditationMinutes : parseMinutesText(current.configValue);
  const HabitGoal next{goal, minutes, current.stepGoal};
  // This changes the local copy only; the controller learns of it through updateHabit on the next
  // line.
  requestGoalChange(current, next, platform::Date::now());
  controller.updateHabit(current);
}

// Loads fresh data into the page. The coroutine holds a shared_ptr, so the state stays alive
// across the waits even when the page has gone.
QCoro::Task<> SleepGoalPageState::refreshPageData(platform::CancellationToken token,
                                                  std::shared_ptr<SleepGoalPageState> state) {
  if (!state->isFriendPage()) state->activity.preloadRecentDays(7);
  const auto user = state->targetUserId();
  if (!user) co_return;
  SharingService &sharing = SharingService::shared();
  // QCoro tasks start running when they are called, so the three requests overlap. Awaiting each
  // one on the line that makes it would run them one after another.
  auto recordsTask = sharing.fetchVerificationRecords(*user);
  auto historyTask = sharing.fetchFilterStatusHistory(*user, true);
  auto devicesTask = sharing.fetchFilterDeviceStatuses(*user, true);
  std::vector<FriendVerificationRecord> records = co_await std::move(recordsTask);
  std::vector<FilterStatusEvent> history = co_await std::move(historyTask);
  std::vector<FilterDeviceShareStatus> devices = co_await std::move(devicesTask);
  std::vector<DayReport> reports;
  std::optional<std::vector<DeviceDayRow>> rows;
  if (state->isFriendPage()) {
    const QString since = reportsSinceDayKey();
    reports = co_await sharing.fetchDayReports(*user, since);
    const platform::Date today = sgd::cal::startOfDay(platform::Date::now());
    // Goes back 31 days although pagerDays goes back 30, because nightRead also needs the day
    // before the oldest page.
    const platform::Date from = sgd::cal::addingDays(today, -31);
    // Rounds a moment down to midnight UTC: 100000 seconds become 86400. The floor also rounds
    // moments before 1970 down instead of towards zero.
    const auto utcDay = [](platform::Date t) {
      return platform::Date::fromUnixSeconds(std::floor(t.timeIntervalSince1970() / 86400.0) * 86400.0);
    };
    // The rows are keyed by UTC day. Two hours ahead of UTC, local midnight on 1 May is 22:00 UTC
    // on 30 April, so the first key is 30 April and the early hours of 1 May are covered.
    const QString firstKey = utcDayKey(utcDay(from));
    // Taken from the present moment, not from today's local midnight, which in a zone ahead of UTC
    // would still give yesterday's key.
    const QString lastKey = utcDayKey(utcDay(platform::Date::now()));
    rows = co_await FilterUptimeService::shared().fetchDeviceDays(
        firstKey, lastKey, FilterUptimeService::DeviceDayScope::all, *user);
  }
  // The fields are written only below this check, after the last wait, so a cancelled refresh
  // leaves the page as it was.
  if (token.isCancelled()) co_return;
  sgd::replaceWhenDifferent(state->dialRecords, std::move(records));
  sgd::replaceWhenDifferent(state->dialStatusEvents, std::move(history));
  sgd::replaceWhenDifferent(state->dialDeviceStatuses, std::move(devices));
  if (!state->isFriendPage()) co_return;
  sgd::replaceWhenDifferent(state->publishedReports, std::move(reports));
  state->friendDeviceDays = rows.value_or(std::vector<DeviceDayRow>{});
  state->didLoadFriendDays = true;
}

// Both requests go to the activity controller that nightRead and nightDiagnostics read the user's
// own nights from.
void SleepGoalPageState::prepareDay(platform::Date day) {
  activity.preloadDaysAround(day, 2);
  activity.ensureNightQuarterBuckets(day);
}

// Finds when the person fell asleep and woke up, judged against the goal. The user's own page
// reads the activity controller and needs a goal window. A friend's page tries the shared device
// rows first and falls back to the published report.
std::optional<SleepGoalPageHelpers::NightEdgesRead> SleepGoalPageState::nightRead(platform::Date day) const {
  const auto window = habit.bedWakeWindow();
  if (!isFriendPage()) {
    if (!window) return std::nullopt;
    return SleepGoalPageHelpers::readNightEdges(day, window->first, window->second, activity);
  }
  if (didLoadFriendDays.get() && !friendDeviceDays.get().empty() && window) {
    const platform::Date dayStart = sgd::cal::startOfDay(day);
    // A night usually begins on the evening before the day it is filed under, so the previous
    // day's activity is needed to find the bedtime.
    const platform::Date previousStart = sgd::cal::startOfDay(sgd::cal::addingDays(dayStart, -1));
    const auto [active, withData] = deviceDayActivitySets(friendDeviceDays.get());
    const auto today = dayActivitySpansFromSets(dayStart, active, withData);
    const auto previous = dayActivitySpansFromSets(previousStart, active, withData);
    const bool todayAwake = today && !today->awake.empty();
    const bool previousAwake = previous && !previous->awake.empty();
    // With no awake span on either day there is no activity for a night to lie between, and the
    // report is used instead.
    if (todayAwake || previousAwake) {
      const auto night = SleepGoalPageHelpers::nightFromSpans(
          dayStart, previousStart, today, previous ? std::optional(previous->awake) : std::nullopt);
      // One known end is enough; the other stays empty and nightDiagnostics prints it as
      // "unknown".
      if (night && (night->fellAsleepAt || night->wokeUpAt))
        return SleepGoalPageHelpers::judgedRead(night->fellAsleepAt, night->wokeUpAt, window->first,
                                                window->second);
    }
  }
  // The window may be missing here, so a friend's night can be looked up in the reports even
  // without a goal.
  return SleepGoalPageHelpers::reportNightEdges(day, publishedReports.get(), window);
}

// Only a report with both ends counts as a night. One that has just a sleepStart gives nullopt,
// though friendNightDiagnosticLines counts it among the reports with a night.
std::optional<SleepGoalPageHelpers::Night> SleepGoalPageState::publishedNight(platform::Date day) const {
  const DayReport *r = SleepGoalPageHelpers::reportOfDay(publishedReports.get(), sgd::cal::startOfDay(day));
  if (!r || !r->sleepStart || !r->wakeAt) return std::nullopt;
  return SleepGoalPageHelpers::Night{*r->sleepStart, *r->wakeAt};
}

// A day without a report and a report without naps both give an empty list.
std::vector<DayNap> SleepGoalPageState::publishedNaps(platform::Date day) const {
  const DayReport *r = SleepGoalPageHelpers::reportOfDay(publishedReports.get(), sgd::cal::startOfDay(day));
  return r ? r->naps : std::vector<DayNap>{};
}

QString SleepGoalPageState::navigationTitleText(platform::Date day) {
  return platform::DateFormat::fromTemplate(day, QStringLiteral("EEEMMMd"));
}

// Starts on the same day as the device rows in refreshPageData, 31 days before today, but as a key
// of the local day.
QString SleepGoalPageState::reportsSinceDayKey() {
  const platform::Date today = sgd::cal::startOfDay(platform::Date::now());
  return dayKeyString(sgd::cal::addingDays(today, -31));
}

// Shows a goal hour as a clock time in the user's own style: 22.5 is 81000 seconds after today's
// midnight, shown as half past ten in the evening.
QString SleepGoalPageState::goalTimeText(double hours) {
  return sgd::shortTime(sgd::cal::startOfDay(platform::Date::now()).addingTimeInterval(hours * 3600.0));
}

// Leaves the minutes out on the full hour. The "j" in the template stands for the hour form the
// locale prefers, so a 12-hour locale shows "7 AM" but "7:05 AM".
QString SleepGoalPageState::nightTimeText(platform::Date moment) {
  const bool onTheHour = sgd::cal::components(moment).minute == 0;
  return platform::DateFormat::fromTemplate(moment, onTheHour ? QStringLiteral("j") : QStringLiteral("jmm"));
}

QString SleepGoalPageState::homeRowTitle() {
  const auto home = HomePlaceStore::shared().home(sgd::signedInUserId());
  if (!home) return QStringLiteral("Set your home");
  const QString name = home->locationName.trimmed();
  return name.isEmpty() ? QStringLiteral("Home") : name;
}

// Builds a plain text account of one night, a line per fact. It takes the edges from nightRead, so
// the text and anything else drawn from that method agree on the night.
QString SleepGoalPageState::nightDiagnostics(platform::Date day) const {
  const platform::Date dayStart = sgd::cal::startOfDay(day);
  QStringList lines;
  lines << QStringLiteral("Sleep \u2014 ") + SleepGoalPageHelpers::dayTitle(dayStart, platform::Date::now());
  lines << platform::DateFormat::styled(dayStart, platform::DateFormat::Style::full,
                                        platform::DateFormat::Style::none);
  if (const auto window = habit.bedWakeWindow())
    lines << QStringLiteral("Goal: ") + window->first + QStringLiteral(" \u2192 ") + window->second;

  // The home and its crossings are the viewer's own: a friend's report, meant
  // to be pasted into messages, leaves them out.
  if (!isFriendPage()) {
    HomePlaceStore &store = HomePlaceStore::shared();
    const QString user = sgd::signedInUserId();
    if (const auto home = store.home(user)) {
      const QString name = home->locationName.trimmed();
      lines << QStringLiteral("Home: ") + (name.isEmpty() ? QStringLiteral("set") : name) +
                   QStringLiteral(" (") + SleepGoalPageHelpers::wholeMetresText(home->radius) +
                   QStringLiteral("m)");
      const platform::Date dayEnd = sgd::cal::addingDays(dayStart, 1);
      // The segments cover the calendar day from midnight to midnight, not the night, so the
      // evening before is not among them.
      const auto segments = HomePlaceStore::homeAwaySegments(dayStart, dayEnd, store.crossings(user));
      if (segments.empty()) lines << QStringLiteral("Home/away: no geofence crossings recorded for this day");
      for (const HomeAwaySegment &s : segments)
        lines << (s.isHome ? QStringLiteral("Home") : QStringLiteral("Away")) + QStringLiteral(": ") +
                     sgd::shortTime(s.start) + QStringLiteral(" \u2013 ") + sgd::shortTime(s.end);
    } else {
      lines << QStringLiteral("Home: not set");
    }
  }

  if (const auto read = nightRead(dayStart)) {
    const auto timeOr = [](const std::optional<platform::Date> &t) {
      return t ? sgd::shortTime(*t) : QStringLiteral("unknown");
    };
    lines << QStringLiteral("Went to bed: ") + timeOr(read->fellAsleepAt) + sgd::driftSuffix(read->bedEdge);
    lines << QStringLiteral("Woke up: ") + timeOr(read->wokeUpAt) + sgd::driftSuffix(read->wakeEdge);
  } else {
    lines << QStringLiteral("No edges resolved for this night.");
  }

  // The two kinds of page rest on different data: shared rows and reports for a friend, the
  // activity controller's quarter-hours for the user.
  if (isFriendPage()) {
    for (const QString &line :
         friendNightDiagnosticLines(dayStart, publishedReports.get(), ownerId, friendDeviceDays.get()))
      lines << line;
  } else if (const auto spans = dayActivitySpans(dayStart, activity)) {
    // Hours from the day's start shown on today's clock, so they read as clock times.
    const platform::Date today = sgd::cal::startOfDay(platform::Date::now());
    QStringList blocks;
    // A span from 6.25 to 7.5 is listed as 6:15 to 7:30.
    for (const HourSpan &s : spans->awake)
      blocks << sgd::shortTime(today.addingTimeInterval(s.from * 3600.0)) + u'\u2013' +
                    sgd::shortTime(today.addingTimeInterval(s.to * 3600.0));
    // A day that is loaded but has no awake span gives this label with nothing after it, which
    // tells it apart from a day that is not loaded.
    lines << QStringLiteral("Awake blocks (quarter-hour): ") + blocks.join(QStringLiteral(", "));
  } else {
    lines << QStringLiteral("Fine blocks not loaded for this day.");
  }
  return lines.join(u'\n');
}

// Lists which shared data there is for the night, so that a missing night can be traced to its
// source: no device rows, no awake spans or no report. It works only on its arguments.
std::vector<QString> SleepGoalPageState::friendNightDiagnosticLines(platform::Date dayStart,
                                                                    const std::vector<DayReport> &reports,
                                                                    const std::optional<QString> &ownerId,
                                                                    const std::vector<DeviceDayRow> &rows) {
  std::vector<QString> lines{QStringLiteral("Friend night (shared activity).")};
  if (ownerId) lines.push_back(QStringLiteral("ownerId: ") + *ownerId);
  lines.push_back(QStringLiteral("Device-day rows: ") + QString::number(rows.size()));
  // Stays empty both without rows and when the rows say nothing about this day; the row count
  // printed above tells the two cases apart.
  std::optional<ActivitySpans> spans;
  if (!rows.empty()) {
    const auto [active, withData] = deviceDayActivitySets(rows);
    spans = dayActivitySpansFromSets(dayStart, active, withData);
  }
  if (spans) {
    QStringList blocks;
    for (const HourSpan &s : spans->awake)
      blocks << QString::asprintf("%.2f", s.from) + u'\u2013' + QString::asprintf("%.2f", s.to);
    lines.push_back(QStringLiteral("Awake blocks (quarter-hour): ") + blocks.join(QStringLiteral(", ")));
  } else {
    lines.push_back(QStringLiteral("Awake blocks: none from device_days"));
  }
  lines.push_back(QStringLiteral("Published reports: ") + QString::number(reports.size()));
  // Either end is enough to be counted here, so the number can be higher than that of the nights
  // publishedNight would return.
  const auto withNight = std::count_if(reports.begin(), reports.end(),
                                       [](const DayReport &r) { return r.sleepStart || r.wakeAt; });
  lines.push_back(QStringLiteral("Reports with a night: ") + QString::number(withNight));
  if (const DayReport *r = SleepGoalPageHelpers::reportOfDay(reports, dayStart)) {
    const auto timeOr = [](const std::optional<platform::Date> &t) {
      return t ? sgd::shortTime(*t) : QStringLiteral("nil");
    };
    lines.push_back(QStringLiteral("This day's report (") + r->day + QStringLiteral("): sleepStart=") +
                    timeOr(r->sleepStart) + QStringLiteral(" wakeAt=") + timeOr(r->wakeAt) +
                    QStringLiteral(" naps=") + QString::number(r->naps.size()));
  } else {
    lines.push_back(QStringLiteral("This day's report: none"));
  }
  return lines;
}

void SleepGoalPageState::copyNightDiagnostics(platform::Date day) {
  const platform::Date dayStart = sgd::cal::startOfDay(day);
  const QString text = nightDiagnostics(dayStart);
  platform::Pasteboard::clearContents();
  // A failed copy ends here, so the page does not mark the day as copied.
  if (!platform::Pasteboard::setString(text)) return;
  ui::withAnimation(ui::Animation::defaultAnimation(), [&] { copiedDay = dayStart; });
  // The waiting task gets a weak pointer, so it does not keep a closed page's state alive.
  // weak_from_this needs the state to be owned by a shared_ptr; otherwise the pointer is empty and
  // the mark is not taken away.
  platform::detach(clearCopiedMarker(weak_from_this(), dayStart));
}

QCoro::Task<> SleepGoalPageState::clearCopiedMarker(std::weak_ptr<SleepGoalPageState> state,
                                                    platform::Date day) {
  co_await ui::sleepFor(copiedMarkSeconds);
  // Locked after the wait, not before it, so that the state is free to go in the meantime.
  const auto page = state.lock();
  // When another day was copied during the wait, the mark now belongs to that day and is left for
  // its own task to clear.
  if (!page || page->copiedDay.get() != day) co_return;
  ui::withAnimation(ui::Animation::defaultAnimation(), [&] { page->copiedDay = std::nullopt; });
}

}  // namespace vantry
