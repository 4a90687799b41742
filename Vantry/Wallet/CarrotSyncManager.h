// The wallet's journal and its replay. Every deposit and withdrawal is written
// here before the local balance changes, online ones too, and carried to the
// backend in two writes: the balance (a compare-and-set on the row's
// sync_version) and the booking (whose id is the operation's id). Before each
// write the operation records the step it is about to take, so after a crash
// or a lost reply each step is settled from what the backend holds; an
// operation leaves the journal only when both writes are confirmed.
//
// The journal and the cached wallet live in the standard user defaults under
// "carrot_sync_pending_ops_" and "carrot_sync_cached_wallet_" + the signed-in
// user ("guest" when none); the suite writes atomically under a file lock.
// Main thread only.
#pragma once

#include "Wallet/WalletRecords.h"

#include "platform/core/Observable.h"
#include "platform/core/SharedTask.h"

#include <QCoroTask>
#include <QJsonObject>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace vantry {

struct PendingSyncOperation {
  QUuid id;
  QString type;  // "deposit" or "withdrawal"
  qint64 amountCents = 0;
  QString userId;
  platform::Date createdAt;
  std::optional<QJsonObject> payload;  // carried as written; nothing sets it
  // The step recorded before a remote write: "balance" (from `fromVersion`
  // to `targetBalance`) or "booking" (the balance is confirmed).
  QString step;
  std::optional<qint64> fromVersion;
  std::optional<qint64> targetBalance;

  qint64 signedAmount() const { return type == QLatin1String("withdrawal") ? -amountCents : amountCents; }
  bool balanceConfirmed() const { return step == QLatin1String("booking"); }
  QJsonObject toJson() const;
  static std::optional<PendingSyncOperation> fromJson(const QJsonObject &o);
};

class CarrotSyncManager : public platform::ObservableObject {
 public:
  static CarrotSyncManager &shared();
  static void resetSharedForTesting();
  ~CarrotSyncManager() override;

  platform::Published<bool> isSyncing{this, false};
  platform::Published<std::optional<platform::Date>> lastSyncAt{this};
  platform::Published<int> pendingCount{this, 0};
  platform::Published<bool> isOnline{this, true};
  static constexpr double kSyncInterval = 60;

  static QString userKey();  // the signed-in user, or "guest"
  std::vector<PendingSyncOperation> loadPending() const;
  bool savePending(const std::vector<PendingSyncOperation> &ops);
  std::optional<CarrotWallet> loadCachedWallet() const;
  void saveCachedWallet(const CarrotWallet &wallet);
  // Sum of the journaled amounts whose balance write is not confirmed yet:
  // what the local wallet shows on top of the backend row.
  qint64 unconfirmedAdjustment() const;

  // Journals a new operation; false when the journal could not be written
  // (then nothing was accepted). Online, a replay starts unless `startReplay` is false.
  bool enqueue(const PendingSyncOperation &op, bool startReplay = true);

  enum class Outcome {
    applied,       // both writes confirmed; the operation left the journal
    balanceOnly,   // the balance is written, the booking stays journaled
    pending,       // a transient failure: journaled, retried later
    insufficient,  // a withdrawal the backend balance does not cover: dropped
    refused,       // refused before anything was written: dropped
  };
  struct Applied {
    Outcome outcome = Outcome::pending;
    std::optional<CarrotWallet> row;  // the backend row after the balance write
    platform::Error error;
  };
  // Carries one journaled operation to the backend. One at a time per process.
  QCoro::Task<Applied> apply(PendingSyncOperation op);

  // The compare-and-set: PATCH the user's row filtered on `expectedVersion`;
  // none when no row had that version (another write came first).
  QCoro::Task<platform::Result<std::optional<CarrotWallet>>> pushBalance(QString userId, qint64 balanceCents,
                                                                         qint64 expectedVersion);
  // Replays the journal; a call while one runs joins it.
  QCoro::Task<> processQueue();
  // The 60-second refresh: retries the journal, then reloads the wallet.
  QCoro::Task<> syncNow();
  bool hasSyncTimer() const { return syncTimer_ != 0; }

  // Tests and the crash driver: runs before every journal write.
  std::function<void()> beforeJournalWrite;

 private:
  CarrotSyncManager();
  void reachabilityChanged(bool online);
  void startSyncTimer();
  void stopSyncTimer();
  QCoro::Task<bool> runReplay();
  // Replaces the journaled copy of `op` (absent: it was dropped meanwhile; false).
  bool record(const PendingSyncOperation &op);
  void removeFromJournal(const QUuid &id);
  QCoro::Task<Applied> applyNow(PendingSyncOperation op);
  QCoro::Task<platform::Result<CarrotWallet>> fetchRow(QString userId);

  struct Gate {
    bool busy = false;
    std::deque<std::coroutine_handle<>> waiters;
  };
  struct GateAwaiter {
    Gate &gate;
    bool await_ready() {
      if (gate.busy) return false;
      gate.busy = true;
      return true;
    }
    void await_suspend(std::coroutine_handle<> h) { gate.waiters.push_back(h); }
    void await_resume() {}
  };
  void leave(Gate &gate);

  Gate applyGate_;
  std::set<QUuid> inFlight_;  // operations a caller is carrying now; a replay leaves them alone
  platform::SharedTask<bool> replay_;
  int monitorToken_ = 0;
  int syncTimer_ = 0;
  friend class CarrotService;
};

}  // namespace vantry
