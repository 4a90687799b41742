/*
 * Each operation reads the whole file afresh, works on one user's array and, if it changes
 * something, writes all users back. Nothing is cached between calls, so two overlapping writers
 * would lose one another's changes. Entries that do not decode are handled as raw JSON, which lets
 * them pass through rewrites untouched.
 */
#include "LocalHabitStore.h"

#include "UserListFile.h"

#include "platform/core/Json.h"
#include "platform/core/Paths.h"

namespace vantry {
namespace local_habit_store_detail {

constexpr auto kDates = platform::json::DateForm::Iso8601;

// Only loading goes through here and logs skipped habits; save and keepUnsent decode directly and
// stay silent about them.
std::optional<UserHabit> decodeHabit(const QJsonValue &value) {
  QString error;
  auto habit = UserHabit::fromJson(value, kDates, &error);
  if (!habit) platform::logWarning(QStringLiteral("habits_store.json: skipped a habit: %1").arg(error));
  return habit;
}

}  // namespace local_habit_store_detail

LocalHabitStore::LocalHabitStore() : queue_(QStringLiteral("LocalHabitStore")) {}

LocalHabitStore &LocalHabitStore::shared() {
  static LocalHabitStore *store = new LocalHabitStore();
  return *store;
}

QString LocalHabitStore::fileURL() const { return platform::Paths::documentPath(QString::fromLatin1(kFileName)); }

std::vector<UserHabit> LocalHabitStore::load(const QString &userKey) const {
  const auto users = user_list_file::readUsers(fileURL(), platform::store_limits::habits);
  // An unreadable file and an unknown user both load as an empty list, so the caller cannot tell
  // them from a user without habits.
  if (!users || !users->contains(userKey)) return {};
  std::vector<UserHabit> out;
  for (const QJsonValue &v : users->value(userKey).toArray())
    if (auto habit = local_habit_store_detail::decodeHabit(v)) out.push_back(std::move(*habit));
  return out;
}

bool LocalHabitStore::save(const std::vector<UserHabit> &habits, const QString &userKey) {
  auto users = user_list_file::readUsers(fileURL(), platform::store_limits::habits);
  // A file that exists but cannot be read (and was not moved aside) must not be replaced.
  if (!users) {
    platform::logWarning(QStringLiteral("habits_store.json cannot be read; the habits were not saved"));
    return false;
  }
  // The given list replaces all readable stored habits, and unreadable ones follow it: with three
  // readable and one unreadable on disk, saving two habits leaves three entries. A user not yet in
  // the file has no old entries to carry over.
  QJsonArray list;
  for (const UserHabit &h : habits) list.append(h.toJson(local_habit_store_detail::kDates));
  // Habits this build cannot read stay in the user's list so a save never drops them.
  for (const QJsonValue &v : users->value(userKey).toArray())
    if (!UserHabit::fromJson(v, local_habit_store_detail::kDates)) list.append(v);
  users->insert(userKey, list);
  return user_list_file::writeUsers(fileURL(), *users);
}

bool LocalHabitStore::remove(const QString &userKey) {
  auto users = user_list_file::readUsers(fileURL(), platform::store_limits::habits);
  if (!users) return false;
  // An absent user already counts as removed, so the file is not rewritten.
  if (!users->contains(userKey)) return true;
  users->remove(userKey);
  return user_list_file::writeUsers(fileURL(), *users);
}

bool LocalHabitStore::keepUnsent(const QString &userKey) {
  auto users = user_list_file::readUsers(fileURL(), platform::store_limits::habits);
  if (!users) return false;
  if (!users->contains(userKey)) return true;
  QJsonArray unsent;
  for (const QJsonValue &v : users->value(userKey).toArray()) {
    // One this build cannot read stays too: nothing says the backend has it.
    const auto habit = UserHabit::fromJson(v, local_habit_store_detail::kDates);
    // Anything but a true flag counts as unsent. The stored JSON is kept as it was, not
    // re-encoded, so fields this build does not know survive.
    if (!habit || habit->syncedWithServer != true) unsent.append(v);
  }
  user_list_file::keepOutbox(*users, userKey, unsent, unsent.size(), QStringLiteral("habits"));
  return user_list_file::writeUsers(fileURL(), *users);
}

}  // namespace vantry
