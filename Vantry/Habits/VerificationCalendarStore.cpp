/*
 * Loads and extends one user's verification records and publishes the result through `records`. An
 * empty user id selects the signed-out list in defaults; any other id selects that user's array
 * inside the shared document. Both operations build a complete list inside the serial queue and
 * assign `records` only after it returns, so observers never see a half-built list. The day lookup
 * filters that published list without touching storage, so it reflects the last load or add.
 */
#include "VerificationCalendarStore.h"

#include "UserListFile.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <memory>

namespace vantry {
namespace verification_calendar_detail {

// Shared by reading and writing; a record written in one date form could not be relied on to read
// back in another.
constexpr auto kDates = platform::json::DateForm::Iso8601;

std::vector<VerificationRecord> decodeRecords(const QJsonArray &array) {
  return platform::json::decodeList<VerificationRecord>(
      array, [](const QJsonValue &v) { return VerificationRecord::fromJson(v, kDates); },
      "verification record");
}

// Works on its own copy. The comparison is turned round to sort descending: records stored at
// 9:00, 11:00, 10:00 come out as 11:00, 10:00, 9:00. The stable sort leaves records with equal
// timestamps in stored order.
std::vector<VerificationRecord> newestFirst(std::vector<VerificationRecord> list) {
  std::stable_sort(list.begin(), list.end(), [](const VerificationRecord &a, const VerificationRecord &b) {
    return b.timestamp < a.timestamp;
  });
  return list;
}

// Holds the one instance in a function-local static, which is built on first use and which both
// `shared` and the test reset can reach.
std::unique_ptr<VerificationCalendarStore> &sharedSlot() {
  static std::unique_ptr<VerificationCalendarStore> slot;
  return slot;
}

}  // namespace verification_calendar_detail

VerificationCalendarStore &VerificationCalendarStore::shared() {
  auto &slot = verification_calendar_detail::sharedSlot();
  if (!slot) slot = std::make_unique<VerificationCalendarStore>();
  return *slot;
}

void VerificationCalendarStore::resetSharedForTesting() {
  // Destroys the instance, so a reference obtained from `shared` earlier must not be used
  // afterwards. The next call to `shared` builds a new store with an empty `records`.
  verification_calendar_detail::sharedSlot().reset();
}

VerificationCalendarStore::VerificationCalendarStore() = default;

void VerificationCalendarStore::loadForUser(const QString &userId) {
  using namespace verification_calendar_detail;
  // Capturing `userId` by reference works because the call waits for the result, so the caller's
  // string outlives the work.
  auto list = queue_.syncResult([&userId] {
    if (userId.isEmpty()) return decodeRecords(user_list_file::readGuestList(QLatin1String(kGuestKey)));
    const auto users = user_list_file::readUsers(platform::Paths::documentPath(QLatin1String(kFileName)), platform::store_limits::verificationRecords);
    // No document and no entry for this user end the same way: the missing value turns into an
    // empty array and the published list is empty.
    return newestFirst(decodeRecords(users.value_or(QJsonObject{}).value(userId).toArray()));
  });
  records = std::move(list);
}

void VerificationCalendarStore::addRecordForUser(const VerificationRecord &record, const QString &userId) {
  using namespace verification_calendar_detail;
  auto list = queue_.syncResult([&record, &userId] {
    if (userId.isEmpty()) {
      QJsonArray stored = user_list_file::readGuestList(QLatin1String(kGuestKey));
      stored.append(record.toJson(kDates));
      user_list_file::writeGuestList(QLatin1String(kGuestKey), stored);
      return decodeRecords(stored);
    }
    const QString path = platform::Paths::documentPath(QLatin1String(kFileName));
    const auto read = user_list_file::readUsers(path, platform::store_limits::verificationRecords);
    QJsonObject users = read.value_or(QJsonObject{});
    // Appending to the stored array keeps any record this build cannot read.
    QJsonArray mine = users.value(userId).toArray();
    mine.append(record.toJson(kDates));
    users.insert(userId, mine);
    // Writes only when the read gave a result. Without one, `users` holds just this user's entry,
    // and saving it would replace everyone else's lists. The returned list still contains the new
    // record, so it shows until the next load.
    if (read) user_list_file::writeUsers(path, users);
    return newestFirst(decodeRecords(mine));
  });
  records = std::move(list);
}

std::vector<VerificationRecord> VerificationCalendarStore::recordsOnDay(platform::Date date) const {
  std::vector<VerificationRecord> out;
  for (const VerificationRecord &r : records.get())
    if (platform::Calendar::isSameDay(r.timestamp, date)) out.push_back(r);
  return out;
}

}  // namespace vantry
