// The client of the user's own rows in the table "habits": fetch all of them,
// create, update and delete one. It has its own, simpler copy of the REST
// transport: the same headers and time-out, but no expired-token refresh and
// fixed error sentences ("GET failed", …). It never fails towards its callers:
// a failure only sets the published errorMessage. Main thread only.
#pragma once

#include "Backend/PostgrestQuery.h"
#include "Habits/UserHabit.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

class SupabaseHabitService : public platform::ObservableObject {
 public:
  static SupabaseHabitService &shared();
  static void resetSharedForTesting();

  platform::Published<bool> isLoading{this, false};
  platform::Published<std::optional<QString>> errorMessage{this};
  QString supabaseURL;
  QString supabaseKey;

  // The user's habits in server order; none when signed out or on failure.
  QCoro::Task<std::optional<std::vector<UserHabit>>> fetchHabits();
  QCoro::Task<> createHabit(UserHabit habit);
  QCoro::Task<> updateHabit(UserHabit habit);
  QCoro::Task<> deleteHabit(UserHabit habit);

  // The transport.
  QCoro::Task<platform::Result<QByteArray>> get(QString path, QueryItems query);
  QCoro::Task<platform::Result<QByteArray>> post(QString path, QByteArray body);
  QCoro::Task<platform::Result<void>> patch(QString path, QueryItems query, QByteArray body);
  QCoro::Task<platform::Result<void>> remove(QString path, QueryItems query);
  QCoro::Task<std::vector<std::pair<QByteArray, QByteArray>>> requestHeaders();

 private:
  SupabaseHabitService();
  QCoro::Task<platform::Result<QByteArray>> send(QByteArray method, QString path, QueryItems query, QByteArray body);
};

}  // namespace vantry
