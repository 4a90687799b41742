// The backend mirror of the completion history: one verified row of
// verification_records per completed day, under an id every device derives
// alike, so uploads of the same day never make a second row.
#include "HabitCompletionHistory.h"

#include "Backend/RemoteDataCache.h"
#include "Habits/HabitSeams.h"

#include "platform/core/Hash.h"
#include "platform/core/Json.h"

namespace vantry {

// The id is a SHA-256 of the user, habit id and day, shaped into UUID text, so it depends on
// nothing stored. Changing any part of the text, even the lower-casing of the user, gives days
// already uploaded a second row and makes deleteServerRow miss the first.
QUuid HabitCompletionHistory::completionRowId(const QString &user, const HabitCompletionDay &day) {
  const QString text = QStringLiteral("vantry.completion|") + user.toLower() + u'|' + day.habitId + u'|' + day.day;
  const QByteArray digest = platform::Hash::sha256(text.toUtf8());
  return QUuid::fromString(platform::Hash::uuidTextFromDigest(digest, 4, true, true));
}

VerificationDayRow HabitCompletionHistory::makeVerificationRow(const HabitCompletionDay &day) const {
  VerificationDayRow row;
  row.id = platform::json::uuidText(completionRowId(userId, day));
  row.userId = userId;
  row.habitId = day.habitId;
  row.timestamp = day.timestamp;
  row.isVerified = true;
  return row;
}

// Overlapping calls collapse: three calls made during one upload set the same flag and cause a
// single extra pass, which reads the days afresh.
QCoro::Task<> HabitCompletionHistory::pushToServer() {
  if (isPushing_) {
    pushAgainWhenDone_ = true;
  } else {
    isPushing_ = true;
    co_await syncWithServer();
    while (pushAgainWhenDone_) {
      // Cleared before the pass, so a request that arrives while it runs leads to another one.
      pushAgainWhenDone_ = false;
      co_await syncWithServer();
    }
    isPushing_ = false;
  }
}

QCoro::Task<> HabitCompletionHistory::syncWithServer() {
  const QString user = userId;
  if (user.isEmpty() || days.get().empty()) co_return;
  const std::vector<FriendVerificationRecord> records = co_await HabitSeams::installed().fetchVerificationRecords(user);
  // The account may have changed during the fetch. The days in memory would then belong to someone
  // else, so nothing is compared or uploaded.
  if (retired_ || userId != user) co_return;
  std::set<QString> serverKeys;
  for (const FriendVerificationRecord &r : records)
    if (r.isVerified) serverKeys.insert(r.habitId.toLower() + u'|' + dayKeyString(r.timestamp));
  // Days recorded while the fetch ran are included.
  std::vector<VerificationDayRow> rows;
  // The keys are kept apart from the rows because the rows are moved into the upload.
  std::vector<QString> sending;
  for (const HabitCompletionDay &d : days.get()) {
    if (serverKeys.count(d.completionKey())) {
      // A day the server already holds counts as sent, even if another device uploaded it.
      noteSent(user, d.completionKey());
    } else {
      rows.push_back(makeVerificationRow(d));
      sending.push_back(d.completionKey());
    }
  }
  if (rows.empty()) co_return;
  const bool uploaded = co_await HabitSeams::installed().uploadVerificationRows(std::move(rows));
  // Remembered for sign-out, which keeps only days the backend never confirmed.
  if (uploaded && !retired_)
    for (const QString &key : sending) noteSent(user, key);
}

// The day is taken by value because the coroutine outlives the caller's statement once it
// suspends.
QCoro::Task<> HabitCompletionHistory::deleteServerRow(HabitCompletionDay day) {
  const QString user = userId;
  const QString id = platform::json::uuidText(completionRowId(user, day));
  if (!user.isEmpty()) {
    co_await HabitSeams::installed().deleteVerificationRecords(id);
    if (!retired_) pruneCachedRow(user, id);
  }
}

void HabitCompletionHistory::pruneCachedRow(const QString &user, const QString &id) {
  RemoteDataCache &cache = RemoteDataCache::shared();
  const QString key = QStringLiteral("verification_records");
  auto rows = cache.readList<FriendVerificationRecord>(
      key, user, [](const QJsonValue &v) { return FriendVerificationRecord::fromJson(v); });
  // With no cached list there is nothing to prune, and writing one here would make an empty list
  // look fetched.
  if (!rows) return;
  const auto before = rows->size();
  std::erase_if(*rows, [&id](const FriendVerificationRecord &r) { return r.id.compare(id, Qt::CaseInsensitive) == 0; });
  if (rows->size() != before)
    cache.saveList(*rows, key, user, [](const FriendVerificationRecord &r) { return r.toJson(); });
}

}  // namespace vantry
