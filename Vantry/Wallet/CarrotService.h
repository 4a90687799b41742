// The app's client of the carrot wallet on the backend: loads (or creates) the
// signed-in user's wallet row, books deposits and withdrawals through the
// journal of CarrotSyncManager, and logs a habit's daily result against the
// user's active commitment. Its own small REST transport talks to "wallets",
// "carrots_transactions" and "daily_habit_logs". Main thread only.
#pragma once

#include "Backend/PostgrestQuery.h"
#include "Wallet/WalletRecords.h"

#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

class CarrotSyncManager;

// One reply of the wallet's REST transport.
struct WalletReply {
  int status = 0;  // 0: no HTTP answer (the transport failed)
  QByteArray body;
  QString transportError;

  bool ok() const { return status > 0 && status <= 399; }
  // Worth trying again later: no answer, a time-out, or the server's trouble.
  bool transient() const { return status == 0 || status == 408 || status == 429 || status >= 500; }
  // "GET failed" and the like (domain "CarrotService", code -1), or the
  // transport's text; the status goes along in userInfo.
  platform::Error error(const char *method) const;
  // An error of a reply the server refused for good (not worth resending).
  static bool isRefusal(const platform::Error &error);
};

class CarrotService : public platform::ObservableObject {
 public:
  using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

  static CarrotService &shared();
  static void resetSharedForTesting();

  platform::Published<std::optional<CarrotWallet>> wallet{this};
  platform::Published<std::vector<CarrotTransaction>> transactions{this};  // this process's, newest first
  platform::Published<std::vector<HabitCommitment>> commitments{this};
  platform::Published<std::vector<DailyHabitLog>> todayLogs{this};
  platform::Published<bool> isLoading{this, false};
  platform::Published<std::optional<QString>> errorMessage{this};

  QString supabaseURL;
  QString supabaseKey;
  // The id of the last deposit or withdrawal accepted (the crash driver reports it).
  std::optional<QUuid> lastOperationId;

  QCoro::Task<> loadWallet();
  QCoro::Task<bool> deposit(qint64 amountCents);
  QCoro::Task<bool> withdraw(qint64 amountCents);
  QCoro::Task<bool> logHabitResult(bool hit, QString habitName);
  QCoro::Task<bool> logDailyHabit(HabitCommitment commitment, bool hit, std::optional<QString> source);

  QCoro::Task<Headers> requestHeaders();
  QCoro::Task<WalletReply> send(QByteArray method, QString table, QueryItems query, QByteArray body = {});
  QCoro::Task<platform::Result<QByteArray>> get(QString table, QueryItems query);
  QCoro::Task<platform::Result<void>> post(QString table, QJsonObject body);

  // "yyyy-MM-dd'T'HH:mm:ss" in UTC and the local "yyyy-MM-dd", both in the
  // POSIX locale and the Gregorian calendar whatever the user's settings.
  static QString timestampText(platform::Date d);
  static QString dayText(platform::Date d);
  static QString userId();  // "user_id" of the standard defaults; empty when signed out

 private:
  CarrotService();
  QCoro::Task<bool> book(bool isDeposit, qint64 amountCents);
  // The backend row plus what the journal still has to write.
  CarrotWallet shown(CarrotWallet row) const;
  void show(const CarrotWallet &w);
  CarrotSyncManager &sync_;
};

}  // namespace vantry
