// Which habits the user is buying: those with an active stake on the backend
// ("habit_stakes") united with those the user marked on this computer. The
// published set holds lower-cased habit ids. Main thread only.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <set>

namespace vantry {

class HabitBuyingStore : public platform::ObservableObject {
 public:
  static HabitBuyingStore &shared();
  static void resetSharedForTesting();

  platform::Published<std::set<QString>> habitIds{this};

  // Reads the marks of the current user ("anon" when signed out) once per user.
  void reloadMarks();
  // Flips a habit's mark (ids are kept lower-cased).
  void setMarked(const QString &habitId);
  // Reads the active stakes. Only a reply that the table (or its procedure) is
  // missing stops later refreshes from asking; other failures are retried.
  QCoro::Task<> refreshStakes();

  const std::set<QString> &staked() const { return staked_; }
  const std::set<QString> &marks() const { return marks_; }
  bool serverUnavailable() const { return serverUnavailable_; }

 private:
  HabitBuyingStore();
  void republish();
  std::set<QString> staked_;
  std::set<QString> marks_;
  std::optional<QString> loadedUserId_;
  bool serverUnavailable_ = false;
};

}  // namespace vantry
