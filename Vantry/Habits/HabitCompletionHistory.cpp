#include "HabitCompletionHistory.h"

#include "HabitAmounts.h"
#include "HabitKinds.h"
#include "UserListFile.h"

#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <map>
#include <memory>

namespace vantry {
namespace completion_history_detail {

HabitCompletionHistory *&sharedSlot() {
  static HabitCompletionHistory *slot = nullptr;
  return slot;
}
// Replaced instances stay alive: a sync suspended in a request may still resume into one.
std::vector<HabitCompletionHistory *> &retired() {
  static std::vector<HabitCompletionHistory *> list;
  return list;
}

QString lowerIdText(const QUuid &id) { return platform::json::uuidText(id).toLower(); }

bool containsKey(const std::vector<HabitCompletionDay> &days, const QString &key) {
  return std::any_of(days.begin(), days.end(),
                     [&key](const HabitCompletionDay &d) { return d.completionKey() == key; });
}

// A habit counts as done today: a supplement habit when every listed item is
// ticked today, any other habit by its own flag.
bool countsAsDoneToday(const UserHabit &habit) {
  if (isSupplementHabitName(habit.templateName)) {
    const auto list = parseSupplementList(habit.configValue);
    return !list.empty() && habit.supplementsTakenToday().size() == list.size();
  }
  return habit.isCompletedToday;
}

struct RecordingTally {
  QString habitId;
  platform::Date first;
  double seconds = 0;
  bool unmeasured = false;
};

}  // namespace completion_history_detail

HabitCompletionHistory::HabitCompletionHistory() = default;
HabitCompletionHistory::~HabitCompletionHistory() = default;

HabitCompletionHistory &HabitCompletionHistory::shared() {
  auto &slot = completion_history_detail::sharedSlot();
  if (!slot) slot = new HabitCompletionHistory();
  return *slot;
}

void HabitCompletionHistory::resetSharedForTesting() {
  auto &slot = completion_history_detail::sharedSlot();
  if (slot) {
    // Whatever the old instance still has in flight must not reach the next test's user.
    slot->userId.clear();
    slot->retired_ = true;
    completion_history_detail::retired().push_back(slot);
  }
  slot = nullptr;
}

QString HabitCompletionHistory::storeFilePath() {
  return platform::Paths::documentPath(QString::fromLatin1(kFileName));
}

std::optional<QJsonObject> HabitCompletionHistory::readStoreFile() {
  return user_list_file::readUsers(storeFilePath(), platform::store_limits::completionDays);
}

std::vector<HabitCompletionDay> HabitCompletionHistory::decodeDays(const QJsonArray &array) {
  return platform::json::decodeList<HabitCompletionDay>(
      array, [](const QJsonValue &v) { return HabitCompletionDay::fromJson(v); }, "completion day");
}

void HabitCompletionHistory::writeStoreFile(const QJsonObject &byUser) {
  user_list_file::writeUsers(storeFilePath(), byUser);
}

void HabitCompletionHistory::clearDays() { days.set({}); }

void HabitCompletionHistory::removeStoredUser(const QString &user) {
  if (auto store = readStoreFile()) {
    QJsonArray unsent;
    for (const QJsonValue &v : store->value(user).toArray()) {
      const auto day = HabitCompletionDay::fromJson(v);
      if (!day || user != sentKeysUser_ || !sentKeys_.count(day->completionKey())) unsent.append(v);
    }
    user_list_file::keepOutbox(*store, user, unsent, unsent.size(), QStringLiteral("completion days"));
    writeStoreFile(*store);
  }
  if (userId == user) clearDays();
}

bool HabitCompletionHistory::hasUnsentDays() const {
  const auto &list = days.get();
  return std::any_of(list.begin(), list.end(), [this](const HabitCompletionDay &d) {
    return userId != sentKeysUser_ || !sentKeys_.count(d.completionKey());
  });
}

void HabitCompletionHistory::noteSent(const QString &user, const QString &completionKey) {
  if (user != sentKeysUser_) {
    sentKeysUser_ = user;
    sentKeys_.clear();
  }
  sentKeys_.insert(completionKey);
}

void HabitCompletionHistory::loadForUser(const QString &newUserId) {
  if (newUserId != userId) forgottenKeys_.clear();
  userId = newUserId;
  if (userId.isEmpty()) {
    days.set({});
    return;
  }
  const QJsonObject store = readStoreFile().value_or(QJsonObject{});
  days.set(decodeDays(store.value(userId).toArray()));
}

void HabitCompletionHistory::save() {
  if (userId.isEmpty()) return;
  auto store = readStoreFile();
  if (!store) return;
  QJsonArray list;
  for (const HabitCompletionDay &d : days.get()) list.append(d.toJson());
  // Days this build cannot read stay where they were, so a save never drops them.
  for (const QJsonValue &v : store->value(userId).toArray())
    if (!HabitCompletionDay::fromJson(v)) list.append(v);
  store->insert(userId, list);
  writeStoreFile(*store);
}

HabitCompletionDay HabitCompletionHistory::makeDay(const QUuid &habitId, platform::Date date) const {
  return HabitCompletionDay{completion_history_detail::lowerIdText(habitId), dayKeyString(date), date};
}

void HabitCompletionHistory::recordCompletion(const QUuid &habitId, platform::Date date) {
  const HabitCompletionDay day = makeDay(habitId, date);
  const QString key = day.completionKey();
  forgottenKeys_.erase(key);
  if (completion_history_detail::containsKey(days.get(), key)) return;
  days.modify([&day](std::vector<HabitCompletionDay> &list) { list.push_back(day); });
  save();
  platform::detach(pushToServer());
}

void HabitCompletionHistory::forgetCompletion(const QUuid &habitId, platform::Date date) {
  const HabitCompletionDay day = makeDay(habitId, date);
  const QString key = day.completionKey();
  forgottenKeys_.insert(key);
  std::vector<HabitCompletionDay> kept;
  for (const HabitCompletionDay &d : days.get())
    if (d.completionKey() != key) kept.push_back(d);
  days.set(std::move(kept));
  save();
  platform::detach(deleteServerRow(day));
}

int HabitCompletionHistory::recordCompletedDays(const std::vector<UserHabit> &habits,
                                                const std::vector<VerificationJob> &jobs) {
  const platform::Date now = platform::Date::now();
  for (const HabitCompletionDay &stale : staleDays(days.get(), habits, jobs, now))
    if (const auto id = platform::json::uuidFromText(stale.habitId)) forgetCompletion(*id, stale.timestamp);

  std::vector<HabitCompletionDay> list = days.get();
  int added = 0;
  for (const HabitCompletionDay &d : impliedDays(habits, jobs)) {
    if (completion_history_detail::containsKey(list, d.completionKey())) continue;
    list.push_back(d);
    ++added;
  }
  if (added > 0) {
    days.set(std::move(list));
    save();
    platform::detach(pushToServer());
  }
  return added;
}

std::vector<HabitCompletionDay> HabitCompletionHistory::impliedDays(const std::vector<UserHabit> &habits,
                                                                    const std::vector<VerificationJob> &jobs) {
  std::vector<HabitCompletionDay> out;
  std::set<QString> seen;
  auto offer = [&out, &seen](const QString &hid, platform::Date date) {
    HabitCompletionDay d{hid, dayKeyString(date), date};
    if (seen.insert(d.completionKey()).second) out.push_back(std::move(d));
  };
  for (const UserHabit &h : habits) {
    if (!h.id) continue;
    const QString hid = completion_history_detail::lowerIdText(*h.id);
    for (const VerificationAttempt &a : h.verificationAttempts.value_or(std::vector<VerificationAttempt>{}))
      if (a.success) offer(hid, a.date);
    if (h.lastCompletedDate) offer(hid, *h.lastCompletedDate);
  }
  for (const auto &[hid, date] : recordingCreditedDays(habits, jobs)) offer(hid, date);
  return out;
}

std::vector<std::pair<QString, platform::Date>> HabitCompletionHistory::recordingCreditedDays(
    const std::vector<UserHabit> &habits, const std::vector<VerificationJob> &jobs) {
  using completion_history_detail::RecordingTally;
  // Habit id → the seconds a day's recordings must reach (none: any recording counts).
  std::map<QString, std::optional<double>> goals;
  for (const UserHabit &h : habits) {
    if (!h.id) continue;
    const QString hid = completion_history_detail::lowerIdText(*h.id);
    const std::optional<qint64> minutes = h.meditationMinutes ? h.meditationMinutes : parseMinutesText(h.configValue);
    if (h.bedWakeWindow() || !minutes) {
      goals.erase(hid);
      continue;
    }
    goals[hid] = *minutes >= 1 ? std::optional<double>(double(*minutes) * 60.0) : std::nullopt;
  }

  std::map<QString, RecordingTally> tallies;
  std::vector<QString> order;
  for (const VerificationJob &job : jobs) {
    if (job.status != VerificationJob::Status::verified || !job.verdict || !job.verdict->matchedHabitId) continue;
    const QString hid = completion_history_detail::lowerIdText(*job.verdict->matchedHabitId);
    if (!goals.count(hid)) continue;
    const QString key = hid + u'|' + dayKeyString(job.recordedAt);
    auto it = tallies.find(key);
    if (it == tallies.end()) {
      it = tallies.emplace(key, RecordingTally{hid, job.recordedAt, 0, false}).first;
      order.push_back(key);
    }
    if (job.endedAt && job.recordedAt < *job.endedAt) it->second.seconds += job.endedAt->timeIntervalSince(job.recordedAt);
    else it->second.unmeasured = true;
    it->second.first = std::min(it->second.first, job.recordedAt);
  }

  std::vector<std::pair<QString, platform::Date>> out;
  for (const QString &key : order) {
    const RecordingTally &t = tallies.at(key);
    const std::optional<double> &threshold = goals.at(t.habitId);
    if (threshold && !t.unmeasured && *threshold > t.seconds) continue;
    out.emplace_back(t.habitId, t.first);
  }
  return out;
}

std::vector<HabitCompletionDay> HabitCompletionHistory::staleDays(const std::vector<HabitCompletionDay> &stored,
                                                                  const std::vector<UserHabit> &habits,
                                                                  const std::vector<VerificationJob> &jobs,
                                                                  platform::Date now) {
  std::set<QString> impliedKeys;
  for (const HabitCompletionDay &d : impliedDays(habits, jobs)) impliedKeys.insert(d.completionKey());
  std::set<QString> habitIds;
  for (const UserHabit &h : habits)
    if (h.id) habitIds.insert(completion_history_detail::lowerIdText(*h.id));
  std::set<QString> recordedKeys;
  for (const VerificationJob &job : jobs) {
    if (job.status != VerificationJob::Status::verified || !job.verdict || !job.verdict->matchedHabitId) continue;
    const QString hid = completion_history_detail::lowerIdText(*job.verdict->matchedHabitId);
    if (habitIds.count(hid)) recordedKeys.insert(hid + u'|' + dayKeyString(job.recordedAt));
  }
  const QString today = dayKeyString(now);
  std::set<QString> doneToday;
  for (const UserHabit &h : habits)
    if (h.id && completion_history_detail::countsAsDoneToday(h))
      doneToday.insert(completion_history_detail::lowerIdText(*h.id) + u'|' + today);

  std::vector<HabitCompletionDay> out;
  for (const HabitCompletionDay &d : stored) {
    const QString key = d.completionKey();
    if (recordedKeys.count(key) && !impliedKeys.count(key) && !doneToday.count(key)) out.push_back(d);
  }
  return out;
}

std::set<QString> HabitCompletionHistory::completionKeys(const std::vector<FriendVerificationRecord> &records) const {
  std::set<QString> keys;
  for (const HabitCompletionDay &d : days.get()) keys.insert(d.completionKey());
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified) keys.insert(r.habitId.toLower() + u'|' + dayKeyString(r.timestamp));
  for (const QString &k : forgottenKeys_) keys.erase(k);
  return keys;
}

}  // namespace vantry
