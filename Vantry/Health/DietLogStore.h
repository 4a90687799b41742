// The meals a person logs, one list per account on this machine. Signed in, the
// lists live together in Documents/diet_meals.json (account id → array of
// meals); signed out, the guest's list is a data value in user defaults under
// "diet_meals_guest". Nothing goes to the backend.
//
// Contract: one process-wide instance, used from the main thread. Load, add and
// delete run their whole read, change and write synchronously on the store's
// own serial queue while the caller waits, then publish `meals`. A file that
// cannot be decoded is moved aside before anything is written, so one add never
// replaces the other accounts' lists; a meal that cannot be decoded is skipped
// on reading and left in place in the stored array. A failed write is reported
// to the caller and `meals` then shows what is stored, not the change.
#pragma once

#include "Habits/DietMeal.h"

#include "platform/core/Observable.h"
#include "platform/core/SerialQueue.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

class DietLogStore : public platform::ObservableObject {
 public:
  static constexpr const char *kFileName = "diet_meals.json";
  static constexpr const char *kGuestKey = "diet_meals_guest";

  static DietLogStore &shared();
  // Tests: a fresh instance (the file and defaults stay).
  static void resetSharedForTesting();

  DietLogStore();

  // The list of the account last loaded, added to or deleted from.
  platform::Published<std::vector<DietMeal>> meals{this};
  // The account screens last loaded for; set before each load, never read here.
  QString currentUserId;

  // Newest first for an account (a stable sort by time); stored order for the guest.
  void loadForUser(const QString &userId);
  // Puts the meal first in the account's list. The meal once stored; nothing
  // when it could not be stored.
  std::optional<DietMeal> addMeal(const DietMeal &meal, const QString &userId);
  // Removes every stored meal with the meal's id. False when the change could not be stored.
  bool deleteMeal(const DietMeal &meal, const QString &userId);

  // The meals of `meals` logged today (local calendar, read now), in list order.
  std::vector<DietMeal> todayMeals() const;
  static DietTotals totalCalories(const std::vector<DietMeal> &meals);

 private:
  platform::SerialQueue queue_{QStringLiteral("DietLogStore")};
};

}  // namespace vantry
