// Backend sync of the entry log with the table "habit_entries": the pull merges
// the user's rows from a day on and then pushes; the push loop sends every
// unsent entry in one request, one request at a time however many appends ask
// for it. Rows are never updated: the backend keeps the first copy of an id and
// ignores the rest, so a resend is harmless. Failures leave `unsent` as it was
// for the next append or pull; nothing is reported to callers.
#include "HabitEntryLog.h"

#include "Habits/HabitSeams.h"

#include "platform/core/Json.h"
#include "platform/core/Log.h"

#include <QJsonArray>

namespace vantry {
namespace habit_entry_sync_detail {

QueryItems pullQuery(const QString &userId, const QString &fromDayKey) {
  QueryItems items;
  items.emplace_back(QStringLiteral("user_id"), postgrest::eq(userId));
  items.emplace_back(QStringLiteral("day"), QStringLiteral("gte.") + fromDayKey);
  items.emplace_back(QStringLiteral("select"), QStringLiteral("id,habit_id,day,amount,target,device_id,created_at"));
  items.emplace_back(QStringLiteral("order"), QStringLiteral("day.asc"));
  items.emplace_back(QStringLiteral("limit"), QStringLiteral("10000"));
  return items;
}

// The push's row: the entry plus the user it belongs to.
QJsonObject row(const HabitEntry &e, const QString &userId) {
  QJsonObject o = e.toJson();
  o.insert(QLatin1String("user_id"), userId);
  return o;
}

std::optional<std::vector<HabitEntry>> decodeRows(const QByteArray &body) {
  const auto parsed = platform::json::parse(body);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  std::vector<HabitEntry> out;
  for (const QJsonValue &v : parsed->array()) {
    auto entry = HabitEntry::fromJson(v, platform::json::DateForm::Iso8601Lenient);
    if (!entry) return std::nullopt;  // one unreadable row drops the whole reply
    entry->id = entry->id.toLower();
    entry->habitId = entry->habitId.toLower();
    out.push_back(*entry);
  }
  return out;
}

}  // namespace habit_entry_sync_detail

QCoro::Task<> HabitEntryLog::pull(QString fromDayKey) {
  namespace d = habit_entry_sync_detail;
  const QString userId = userId_;
  if (userId.isEmpty()) co_return;
  const std::weak_ptr<bool> alive = alive_;
  const platform::Result<QByteArray> reply =
      co_await HabitSeams::installed().get(QStringLiteral("habit_entries"), d::pullQuery(userId, fromDayKey));
  if (!alive.lock()) co_return;

  const auto rows = reply.ok() ? d::decodeRows(reply.value()) : std::nullopt;
  // Rows fetched for another user than the one now loaded are dropped.
  if (rows && userId_ == userId) {
    std::set<QString> known;
    for (const HabitEntry &e : entries.get()) known.insert(e.id);
    std::vector<HabitEntry> merged = entries.get();
    bool added = false;
    for (const HabitEntry &e : *rows) {
      if (!known.insert(e.id).second) continue;
      merged.push_back(e);
      added = true;
    }
    if (added) {
      entries.set(merged);
      save();
    }
  }
  co_await pushPending();
}

QCoro::Task<> HabitEntryLog::pushPending() {
  if (isPushing_) {
    pushAgain_ = true;
    co_return;
  }
  const std::weak_ptr<bool> alive = alive_;
  isPushing_ = true;
  pushAgain_ = false;
  while (true) {
    co_await pushUnsent();
    if (!alive.lock()) co_return;
    if (!pushAgain_) break;
    pushAgain_ = false;
  }
  isPushing_ = false;
}

QCoro::Task<> HabitEntryLog::pushUnsent() {
  namespace d = habit_entry_sync_detail;
  if (userId_.isEmpty()) co_return;
  QJsonArray body;
  std::vector<QString> sent;
  for (const HabitEntry &e : entries.get()) {
    if (!unsent_.count(e.id)) continue;
    body.append(d::row(e, userId_));
    sent.push_back(e.id);
  }
  if (sent.empty()) co_return;
  const std::weak_ptr<bool> alive = alive_;
  auto next = sent.begin();
  for (const QJsonArray &part : postgrest::inRequests(body)) {
    const platform::Result<QByteArray> reply = co_await HabitSeams::installed().post(
        QStringLiteral("habit_entries?on_conflict=id"), platform::json::compact(part),
        QStringLiteral("resolution=ignore-duplicates"));
    if (!alive.lock() || !reply.ok()) co_return;
    // Ids appended while the request was out stay unsent for the next round.
    for (const auto end = next + part.size(); next != end; ++next) unsent_.erase(*next);
    save();
  }
}

}  // namespace vantry
