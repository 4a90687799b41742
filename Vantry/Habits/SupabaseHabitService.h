// The client of the user's own rows in the table "habits": fetch all of them,
// create, update and delete one. It has its own, simpler copy of the REST
// transport: the same headers and time-out, but no expired-token refresh and
// fixed error sentences ("GET failed", …). It never fails towards its callers:
// a failure sets the published errorMessage, and a write says what became of
// it: kept, refused by the backend's rules (with the refusal in words), or not
// answered (network, time-out, a server fault), which a later push may mend.
// Main thread only.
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

// What became of one write of a habit row.
struct HabitWriteOutcome {
  enum class Kind {
    kept,
    // The backend judged the row and said no (a bound, a check, a row rule, a
    // key): sending it again gets the same answer.
    refused,
    // An update that changed no row: the row is gone, never got there, or is
    // another account's (the row rules hide it).
    noRow,
    // Not answered, a server fault, or a token to refresh: worth another try.
    failed,
    // Nothing was sent (signed out, or a habit without id).
    notSent,
  };
  Kind kind = Kind::kept;
  // refused and noRow: the backend's answer as a sentence.
  QString sentence;
};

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
  QCoro::Task<HabitWriteOutcome> createHabit(UserHabit habit);
  QCoro::Task<HabitWriteOutcome> updateHabit(UserHabit habit);
  QCoro::Task<HabitWriteOutcome> deleteHabit(UserHabit habit);
  // The user's own row of this habit as the backend holds it now: none when
  // there is none; an error when the backend did not answer.
  QCoro::Task<platform::Result<std::optional<UserHabit>>> fetchHabit(QUuid habitId);

  // The transport.
  QCoro::Task<platform::Result<QByteArray>> get(QString path, QueryItems query);
  QCoro::Task<platform::Result<QByteArray>> post(QString path, QByteArray body);
  QCoro::Task<platform::Result<void>> patch(QString path, QueryItems query, QByteArray body);
  QCoro::Task<platform::Result<void>> remove(QString path, QueryItems query);
  QCoro::Task<std::vector<std::pair<QByteArray, QByteArray>>> requestHeaders();

 private:
  SupabaseHabitService();
  QCoro::Task<platform::Result<QByteArray>> send(QByteArray method, QString path, QueryItems query, QByteArray body);
  QCoro::Task<platform::HttpResponse> exchange(QByteArray method, QString path, QueryItems query, QByteArray body);
  // A write's answer, with errorMessage set from `failure` when it was not kept.
  HabitWriteOutcome outcomeOf(const platform::HttpResponse &reply, const QByteArray &method, const QString &failure);
};

}  // namespace vantry
