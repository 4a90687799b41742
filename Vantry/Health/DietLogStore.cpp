/*
 * Holds meals as stored JSON arrays and decodes them only to publish or return them. Adding and
 * deleting differ just in the edit they hand to one shared read, change and write routine, which
 * uses the guest's defaults value for an empty user id and the accounts file otherwise. That work
 * runs inside the store's queue; `meals` is assigned after it, back in the caller.
 */
#include "DietLogStore.h"

#include "Habits/UserListFile.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Paths.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace vantry {
namespace diet_log_detail {

std::vector<DietMeal> decodeMeals(const QJsonArray &array) {
  return platform::json::decodeList<DietMeal>(
      array, [](const QJsonValue &v) { return DietMeal::fromJson(v); }, "meal");
}

// Equal times keep their stored order. As new meals are put in front, the later added of two meals
// at the same moment comes first.
std::vector<DietMeal> newestFirst(std::vector<DietMeal> list) {
  std::stable_sort(list.begin(), list.end(), [](const DietMeal &a, const DietMeal &b) { return b.at < a.at; });
  return list;
}

QString filePath() { return platform::Paths::documentPath(QLatin1String(DietLogStore::kFileName)); }

// `list` is ready to publish whatever happened: the edited meals after a successful write, the
// earlier ones after a failed write, and none when the accounts file could not be read.
struct Outcome {
  std::vector<DietMeal> list;
  bool stored = false;
};

// Reads the account's stored array, changes it and writes it back. Working on
// the stored array rather than decoded meals keeps a meal this build cannot
// read. Nothing is written when the file is unreadable and still in place.
Outcome change(const QString &userId, const std::function<void(QJsonArray &)> &edit) {
  namespace file = user_list_file;
  if (userId.isEmpty()) {
    QJsonArray stored = file::readGuestList(QLatin1String(DietLogStore::kGuestKey));
    // Qt arrays share their data until one is changed, so this copy is cheap and still holds the
    // old rows after `edit` has run.
    const QJsonArray before = stored;
    edit(stored);
    if (file::writeGuestList(QLatin1String(DietLogStore::kGuestKey), stored)) return {decodeMeals(stored), true};
    return {decodeMeals(before), false};
  }
  const QString path = filePath();
  const std::optional<QJsonObject> read = file::readUsers(path, platform::store_limits::dietLog);
  if (!read) return {{}, false};
  QJsonObject users = *read;
  // An account that is not in the file yet gives an undefined value, whose toArray() is empty, so
  // its first meal starts a new list.
  QJsonArray mine = users.value(userId).toArray();
  const QJsonArray before = mine;
  edit(mine);
  // Replaces this account's entry alone; the other accounts' arrays go back as they were read.
  users.insert(userId, mine);
  if (file::writeUsers(path, users)) return {decodeMeals(mine), true};
  return {decodeMeals(before), false};
}

// A pointer rather than a plain static object, so that tests can destroy the instance and have the
// next shared() build another.
std::unique_ptr<DietLogStore> &sharedSlot() {
  static std::unique_ptr<DietLogStore> slot;
  return slot;
}

}  // namespace diet_log_detail

DietLogStore &DietLogStore::shared() {
  auto &slot = diet_log_detail::sharedSlot();
  if (!slot) slot = std::make_unique<DietLogStore>();
  return *slot;
}

// A reference obtained from shared() before this call dangles afterwards and must be fetched
// again.
void DietLogStore::resetSharedForTesting() { diet_log_detail::sharedSlot().reset(); }

DietLogStore::DietLogStore() = default;

void DietLogStore::loadForUser(const QString &userId) {
  using namespace diet_log_detail;
  // Capturing by reference works because syncResult returns only once the task has finished.
  auto list = queue_.syncResult([&userId] {
    if (userId.isEmpty()) return decodeMeals(user_list_file::readGuestList(QLatin1String(kGuestKey)));
    const auto users = user_list_file::readUsers(filePath(), platform::store_limits::dietLog);
    return newestFirst(decodeMeals(users.value_or(QJsonObject{}).value(userId).toArray()));
  });
  meals = std::move(list);
}

std::optional<DietMeal> DietLogStore::addMeal(const DietMeal &meal, const QString &userId) {
  const QJsonObject row = meal.toJson();
  auto outcome = queue_.syncResult(
      [&] { return diet_log_detail::change(userId, [&row](QJsonArray &list) { list.prepend(row); }); });
  // Published before the outcome is tested, so that a failed add also brings `meals` back in line
  // with the store.
  meals = std::move(outcome.list);
  if (!outcome.stored) return std::nullopt;
  return meal;
}

bool DietLogStore::deleteMeal(const DietMeal &meal, const QString &userId) {
  const QUuid id = meal.id;
  auto outcome = queue_.syncResult([&] {
    return diet_log_detail::change(userId, [id](QJsonArray &list) {
      // Runs backwards so that a removal shifts only rows already visited. With ids X, Y, X, index
      // 2 goes, 1 stays and 0 goes. A row whose id cannot be read is left alone.
      for (qsizetype i = list.size() - 1; i >= 0; --i) {
        const auto stored = platform::json::uuidFromText(list.at(i).toObject().value(QLatin1String("id")).toString());
        if (stored && *stored == id) list.removeAt(i);
      }
    });
  });
  meals = std::move(outcome.list);
  // Tells whether the write succeeded, not whether a meal matched: an unknown id rewrites the same
  // rows and still gives true.
  return outcome.stored;
}

std::vector<DietMeal> DietLogStore::todayMeals() const {
  std::vector<DietMeal> out;
  for (const DietMeal &m : meals.get())
    if (platform::Calendar::isDateInToday(m.at)) out.push_back(m);
  return out;
}

// The parameter hides the member of the same name; being static, this adds up just the list it is
// given, such as the result of todayMeals().
DietTotals DietLogStore::totalCalories(const std::vector<DietMeal> &meals) {
  DietTotals t;
  for (const DietMeal &m : meals) {
    ++t.mealCount;
    t.calories += m.calories;
    t.proteinGrams += m.proteinGrams;
    t.carbsGrams += m.carbsGrams;
    t.fatGrams += m.fatGrams;
  }
  return t;
}

}  // namespace vantry
