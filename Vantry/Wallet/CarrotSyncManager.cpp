/*
 * Carries journaled deposits and withdrawals to the backend so that a lost reply, a restart or a
 * competing writer does not lose them or apply them twice. Each operation goes through two remote
 * writes, first the wallet balance, guarded by its version, then the transaction booking, and the
 * journal records the step before and after the balance write. A caller that wants an operation
 * applied has to journal it with enqueue() and mark it in inFlight_ before calling apply(), which
 * runs one operation at a time. The replay, started by reconnecting or by the timer, picks up
 * whatever is still journaled and then reloads the wallet.
 */
#include "Wallet/CarrotSyncManager.h"

#include "Wallet/CarrotService.h"

#include "Account/AuthManager.h"

#include "platform/core/Async.h"
#include "platform/core/ClockTimers.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/PathMonitor.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace vantry {
namespace {

std::unique_ptr<CarrotSyncManager> &syncManagerInstance() {
  static std::unique_ptr<CarrotSyncManager> manager;
  return manager;
}

// Journal and cache are kept per user, and the key is worked out on each access, so after a change
// of user the same calls read and write that user's data.
QString pendingKey() { return QStringLiteral("carrot_sync_pending_ops_") + CarrotSyncManager::userKey(); }
QString cachedWalletKey() { return QStringLiteral("carrot_sync_cached_wallet_") + CarrotSyncManager::userKey(); }

// A balance write the backend holds: the row moved on from the version the
// write was made from, and either shows exactly that write (one version on,
// the target balance) or has moved further since.
bool balanceLanded(const PendingSyncOperation &op, const CarrotWallet &row) {
  // Both fields are journaled before the balance is sent, so if they are missing no write was
  // tried.
  if (!op.fromVersion || !op.targetBalance) return false;
  // Written from version 4 with target 900: a row at version 5 holding 900 is taken as this write,
  // one at version 5 holding 700 is someone else's.
  if (row.syncVersion == *op.fromVersion + 1) return row.balanceCents == *op.targetBalance;
  return row.syncVersion > *op.fromVersion + 1;
}

constexpr int kMaxBalanceAttempts = 8;  // compare-and-set rounds lost to other writers before giving up for now

}  // namespace

// The amount is stored as a JSON double, which is exact up to 2^53. Payload and step are written
// only when set.
QJsonObject PendingSyncOperation::toJson() const {
  QJsonObject o{{"id", platform::json::uuidText(id)},
                {"type", type},
                {"amountCents", double(amountCents)},
                {"userId", userId},
                {"createdAt", createdAt.timeIntervalSinceReferenceDate()}};
  if (payload) o.insert(QStringLiteral("payload"), *payload);
  if (!step.isEmpty()) o.insert(QStringLiteral("step"), step);
  platform::json::put(o, QLatin1StringView("fromVersion"), fromVersion);
  platform::json::put(o, QLatin1StringView("targetBalance"), targetBalance);
  return o;
}

// The first five fields are required, and an entry lacking one yields nothing. Step, version and
// target may be missing, as they are for an operation that has not been tried yet.
std::optional<PendingSyncOperation> PendingSyncOperation::fromJson(const QJsonObject &o) {
  using namespace platform::json;
  const auto id = uuid(o, QLatin1StringView("id"));
  const auto type = string(o, QLatin1StringView("type"));
  const auto amount = integer(o, QLatin1StringView("amountCents"));
  const auto user = string(o, QLatin1StringView("userId"));
  const auto created = referenceDate(o, QLatin1StringView("createdAt"));
  if (!id || !type || !amount || !user || !created) return std::nullopt;
  PendingSyncOperation op{*id, *type, *amount, *user, *created, object(o, QLatin1StringView("payload")),
                          string(o, QLatin1StringView("step")).value_or(QString()),
                          integer(o, QLatin1StringView("fromVersion")),
                          integer(o, QLatin1StringView("targetBalance"))};
  return op;
}

CarrotSyncManager &CarrotSyncManager::shared() {
  if (!syncManagerInstance()) syncManagerInstance().reset(new CarrotSyncManager());
  return *syncManagerInstance();
}

void CarrotSyncManager::resetSharedForTesting() { syncManagerInstance().reset(); }

CarrotSyncManager::CarrotSyncManager() {
  platform::PathMonitor &monitor = platform::PathMonitor::shared();
  // The monitor calls on the main thread; the first verdict is the current one.
  monitorToken_ = monitor.observe([this](bool online) { reachabilityChanged(online); });
  // Set directly as well, so the flag and the timer don't depend on when the observer is first
  // called.
  isOnline = monitor.isOnline();
  if (monitor.isOnline()) startSyncTimer();
}

CarrotSyncManager::~CarrotSyncManager() {
  // The observer captures this, so it has to be removed before the object goes away; the timer's
  // callback does too.
  platform::PathMonitor::shared().removeObserver(monitorToken_);
  stopSyncTimer();
}

QString CarrotSyncManager::userKey() {
  const std::optional<QString> user = AuthManager::shared().currentUserId.get();
  return user && !user->isEmpty() ? *user : QStringLiteral("guest");
}

// Going offline only stops the timer; the journal stays. Coming back online replays at once and
// doesn't wait for the next tick.
void CarrotSyncManager::reachabilityChanged(bool online) {
  isOnline = online;
  if (!online) {
    stopSyncTimer();
    return;
  }
  startSyncTimer();
  platform::detach(processQueue());
}

void CarrotSyncManager::startSyncTimer() {
  // One timer at most: the constructor and the observer may both call this.
  if (syncTimer_) return;
  syncTimer_ = platform::Clock::schedule(kSyncInterval, [this] {
    // The timer fires once, so the callback arms the next one. The token has to be cleared first,
    // or the guard above would return and the ticking would stop. Arming before the sync keeps a
    // slow sync from delaying the next tick.
    syncTimer_ = 0;
    startSyncTimer();
    platform::detach(syncNow());
  });
}

void CarrotSyncManager::stopSyncTimer() {
  if (syncTimer_) platform::Clock::cancel(syncTimer_);
  syncTimer_ = 0;
}

// --- journal and cache ---

std::vector<PendingSyncOperation> CarrotSyncManager::loadPending() const {
  std::vector<PendingSyncOperation> ops;
  const std::optional<QByteArray> data = platform::UserDefaults::standard().data(pendingKey());
  if (!data) return ops;
  const QJsonDocument doc = QJsonDocument::fromJson(*data);
  for (const QJsonValue &v : doc.array())
    if (auto op = PendingSyncOperation::fromJson(v.toObject()))
      ops.push_back(std::move(*op));
    else
      platform::logWarning(QStringLiteral("[CarrotSync] skipping an unreadable journal entry"));
  return ops;
}

// Writes the whole list in one go, replacing the stored one. Callers must heed the result: false
// means that the change is not on disk.
bool CarrotSyncManager::savePending(const std::vector<PendingSyncOperation> &ops) {
  if (beforeJournalWrite) beforeJournalWrite();
  QJsonArray a;
  for (const PendingSyncOperation &op : ops) a.append(op.toJson());
  return platform::UserDefaults::standard().setData(pendingKey(), QJsonDocument(a).toJson(QJsonDocument::Compact));
}

std::optional<CarrotWallet> CarrotSyncManager::loadCachedWallet() const {
  const std::optional<QByteArray> data = platform::UserDefaults::standard().data(cachedWalletKey());
  if (!data) return std::nullopt;
  const platform::Result<CarrotWallet> w =
      CarrotWallet::fromJson(QJsonDocument::fromJson(*data).object(), WalletCoding::local());
  // An unreadable cache counts as none.
  if (!w.ok()) return std::nullopt;
  return *w;
}

void CarrotSyncManager::saveCachedWallet(const CarrotWallet &wallet) {
  if (beforeJournalWrite) beforeJournalWrite();
  const QByteArray data = QJsonDocument(wallet.toJson(WalletCoding::local())).toJson(QJsonDocument::Compact);
  if (!platform::UserDefaults::standard().setData(cachedWalletKey(), data))
    platform::logWarning(QStringLiteral("[CarrotSync] the cached wallet could not be written"));
}

// Counts only operations whose balance write is unconfirmed. The others are already part of the
// backend's row and would be counted twice.
qint64 CarrotSyncManager::unconfirmedAdjustment() const {
  qint64 sum = 0;
  for (const PendingSyncOperation &op : loadPending())
    if (!op.balanceConfirmed()) sum += op.signedAmount();
  return sum;
}

// Appends at the end, so the replay goes through operations oldest first. False means nothing was
// journaled, and the caller must not go on with the operation. book() passes false for startReplay
// because it applies the operation itself.
bool CarrotSyncManager::enqueue(const PendingSyncOperation &op, bool startReplay) {
  std::vector<PendingSyncOperation> ops = loadPending();
  ops.push_back(op);
  if (!savePending(ops)) return false;
  pendingCount = int(ops.size());
  if (startReplay && isOnline.get()) platform::detach(processQueue());
  return true;
}

// Updates an existing entry and never adds one, so an operation already removed can't come back.
// It returns false both when the entry is missing and when the write fails.
bool CarrotSyncManager::record(const PendingSyncOperation &op) {
  std::vector<PendingSyncOperation> ops = loadPending();
  for (PendingSyncOperation &o : ops)
    if (o.id == op.id) {
      o = op;
      return savePending(ops);
    }
  return false;
}

void CarrotSyncManager::removeFromJournal(const QUuid &id) {
  std::vector<PendingSyncOperation> ops = loadPending();
  std::erase_if(ops, [&](const PendingSyncOperation &o) { return o.id == id; });
  if (!savePending(ops)) platform::logWarning(QStringLiteral("[CarrotSync] the journal could not be written"));
  pendingCount = int(ops.size());
}

// --- remote writes ---

QCoro::Task<platform::Result<CarrotWallet>> CarrotSyncManager::fetchRow(QString userId) {
  const QueryItems query{{QStringLiteral("user_id"), postgrest::eq(userId)}};
  const WalletReply reply = co_await CarrotService::shared().send("GET", QStringLiteral("wallets"), query);
  if (!reply.ok()) co_return reply.error("GET");
  const QJsonArray rows = QJsonDocument::fromJson(reply.body).array();
  // This error carries no HTTP status, so isRefusal does not take it for a refusal.
  if (rows.isEmpty()) co_return platform::Error(QStringLiteral("CarrotSync"), 404, QStringLiteral("Wallet not found"));
  co_return CarrotWallet::fromJson(rows.first().toObject(), WalletCoding::backend());
}

// Has three results: an error, the written row, or an empty optional when no row had the expected
// version. Only balance_cents is sent; the scheme relies on the backend to raise sync_version by
// one with each write.
QCoro::Task<platform::Result<std::optional<CarrotWallet>>> CarrotSyncManager::pushBalance(QString userId,
                                                                                        qint64 balanceCents,
                                                                                        qint64 expectedVersion) {
  if (!isOnline.get()) co_return platform::Error(QStringLiteral("CarrotSync"), 0, QStringLiteral("No network connection"));
  // Without a version filter this would overwrite another device's write.
  const QueryItems query{{QStringLiteral("user_id"), postgrest::eq(userId)},
                         {QStringLiteral("sync_version"), postgrest::eq(QString::number(expectedVersion))}};
  const QByteArray body = QJsonDocument(QJsonObject{{"balance_cents", double(balanceCents)}}).toJson(QJsonDocument::Compact);
  const WalletReply reply = co_await CarrotService::shared().send("PATCH", QStringLiteral("wallets"), query, body);
  if (!reply.ok()) co_return reply.error("PATCH");
  const QJsonArray rows = QJsonDocument::fromJson(reply.body).array();
  // The request succeeded but its filter matched nothing. That is no failure, and the caller has
  // to read the row again.
  if (rows.isEmpty()) co_return std::optional<CarrotWallet>();
  const platform::Result<CarrotWallet> row = CarrotWallet::fromJson(rows.first().toObject(), WalletCoding::backend());
  if (!row.ok()) co_return row.error();
  co_return std::optional<CarrotWallet>(*row);
}

// With someone waiting, busy stays true and the gate passes straight to the first in line, so a
// newcomer can't slip in between. The waiter is resumed through the main queue, not inside this
// call.
void CarrotSyncManager::leave(Gate &gate) {
  if (gate.waiters.empty()) {
    gate.busy = false;
    return;
  }
  const std::coroutine_handle<> next = gate.waiters.front();
  gate.waiters.pop_front();
  platform::onMain([next] { next.resume(); });
}

QCoro::Task<CarrotSyncManager::Applied> CarrotSyncManager::apply(PendingSyncOperation op) {
  // The caller marked it in flight. One operation at a time: two of ours
  // racing for one version could not tell their writes apart when they
  // would leave the same balance.
  GateAwaiter gate{applyGate_};
  co_await gate;
  Applied result = co_await applyNow(op);
  // Cleared only after applyNow has brought the journal up to date, so a replay that sees the
  // operation again reads its latest step.
  inFlight_.erase(op.id);
  leave(applyGate_);
  co_return result;
}

QCoro::Task<CarrotSyncManager::Applied> CarrotSyncManager::applyNow(PendingSyncOperation op) {
  using platform::Error;
  // The journal holds its latest state (steps recorded by an earlier run).
  bool journaled = false;
  // The operation may have waited at the gate, so the caller's copy can be out of date. If the
  // entry is gone from the journal, nothing is sent.
  for (const PendingSyncOperation &stored : loadPending())
    if (stored.id == op.id) {
      op = stored;
      journaled = true;
    }
  if (!journaled)
    co_return Applied{Outcome::pending, std::nullopt, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("Not journaled"))};
  const bool isDeposit = op.type == QLatin1String("deposit");
  // Such an entry could never succeed, so it is removed and not retried on each replay.
  if ((!isDeposit && op.type != QLatin1String("withdrawal")) || op.amountCents <= 0) {
    platform::logWarning(QStringLiteral("[CarrotSync] dropping a journal entry of type %1, amount %2")
                             .arg(op.type)
                             .arg(op.amountCents));
    removeFromJournal(op.id);
    co_return Applied{Outcome::refused, std::nullopt, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("Invalid operation"))};
  }

  // Stays empty when an earlier run already confirmed the balance; callers have to allow for a
  // result without a row.
  std::optional<CarrotWallet> row;
  // Each round reads the row, checks whether an earlier write landed, journals the next write and
  // sends it. Withdrawing 300 from 1000 at version 4 journals version 4 and target 700, then
  // writes only if the row is still at version 4. If the reply is lost, a later run finds version
  // 5 with 700 and goes on to the booking without subtracting again.
  for (int attempt = 0; !op.balanceConfirmed(); ++attempt) {
    if (attempt == kMaxBalanceAttempts)
      co_return Applied{Outcome::pending, std::nullopt, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("The wallet kept changing"))};
    const platform::Result<CarrotWallet> current = co_await fetchRow(op.userId);
    if (!current.ok()) co_return Applied{Outcome::pending, std::nullopt, current.error()};
    row = *current;
    // A write recorded earlier (lost reply, resent request, crash) may have landed.
    if (balanceLanded(op, *row)) {
      op.step = QStringLiteral("booking");
      if (!record(op)) co_return Applied{Outcome::pending, row, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("The journal could not be written"))};
      break;
    }
    // Decided on the row just read, since another device may have spent the money after book()
    // checked. The withdrawal then leaves the journal for good.
    if (!isDeposit && row->balanceCents < op.amountCents) {
      removeFromJournal(op.id);
      co_return Applied{Outcome::insufficient, row, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("Insufficient balance"))};
    }
    qint64 target = 0;
    if (__builtin_add_overflow(row->balanceCents, op.signedAmount(), &target)) {
      removeFromJournal(op.id);
      co_return Applied{Outcome::refused, row, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("The balance would overflow"))};
    }
    // Version and target have to be on disk before the request goes out. After a crash in between,
    // they are the only means of recognising the write; if they can't be saved, nothing is sent.
    op.step = QStringLiteral("balance");
    op.fromVersion = row->syncVersion;
    op.targetBalance = target;
    if (!record(op)) co_return Applied{Outcome::pending, std::nullopt, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("The journal could not be written"))};
    const platform::Result<std::optional<CarrotWallet>> pushed = co_await pushBalance(op.userId, target, row->syncVersion);
    if (!pushed.ok()) {
      // A refusal wrote nothing; without an answer the next round settles it.
      if (WalletReply::isRefusal(pushed.error())) {
        removeFromJournal(op.id);
        co_return Applied{Outcome::refused, std::nullopt, pushed.error()};
      }
      // The outcome is unknown, so the entry stays with its version and target for balanceLanded
      // to check on the next try.
      co_return Applied{Outcome::pending, std::nullopt, pushed.error()};
    }
    if (pushed->has_value()) {
      row = **pushed;
      op.step = QStringLiteral("booking");
      // If this save fails, the journal still holds the version and target recorded before the
      // push, and the next run can recognise the write from them.
      if (!record(op)) co_return Applied{Outcome::pending, row, Error(QStringLiteral("CarrotSync"), -1, QStringLiteral("The journal could not be written"))};
    }
    // No row had the version: another write came first, or this one arrived
    // twice. The next round reads the row and settles which.
  }

  // The booking reuses the operation's id, which is what makes a repeated post show up as a
  // conflict and not as a second booking. It also keeps the time of the original request, however
  // late it is sent. The amount is positive; the type gives the direction.
  const QJsonObject booking{{"id", platform::json::uuidText(op.id)},
                            {"user_id", op.userId},
                            {"amount_cents", double(op.amountCents)},
                            {"type", op.type},
                            {"description", isDeposit ? QStringLiteral("Loaded Carrots") : QStringLiteral("Withdrew Carrots")},
                            {"created_at", CarrotService::timestampText(op.createdAt)}};
  const QByteArray body = QJsonDocument(booking).toJson(QJsonDocument::Compact);
  const WalletReply reply = co_await CarrotService::shared().send("POST", QStringLiteral("carrots_transactions"), {}, body);
  // 409: the booking of this id exists already (an earlier try landed).
  if (reply.ok() || reply.status == 409) {
    removeFromJournal(op.id);
    co_return Applied{Outcome::applied, row, {}};
  }
  platform::logWarning(QStringLiteral("[CarrotSync] booking %1 not written yet (status %2); kept in the journal")
                           .arg(op.id.toString(QUuid::WithoutBraces))
                           .arg(reply.status));
  // The balance is written but the booking is not. The entry stays at the booking step, so a later
  // replay repeats only the post.
  co_return Applied{Outcome::balanceOnly, row, reply.error("POST")};
}

// --- replay and refresh ---

QCoro::Task<> CarrotSyncManager::processQueue() {
  if (replay_.isRunning()) {
    // Join the running replay; what was journaled after its last look gets
    // one more round.
    const platform::SharedTask<bool> running = replay_;
    (void)co_await running;
    // Another caller that waited on the same replay may have started the extra round already; then
    // this one leaves it to that round.
    if (replay_.isRunning() || loadPending().empty() || !isOnline.get()) co_return;
  }
  replay_ = platform::SharedTask<bool>(runReplay());
  const platform::SharedTask<bool> mine = replay_;
  (void)co_await mine;
}

QCoro::Task<bool> CarrotSyncManager::runReplay() {
  if (loadPending().empty()) co_return false;
  isSyncing = true;
  // Each operation gets one try per replay. Without this set, an entry left in the journal for its
  // booking would be picked again and again.
  std::set<QUuid> tried;
  bool touched = false;
  std::optional<QString> dropped;
  for (;;) {
    if (!isOnline.get()) break;
    // Read afresh each round: operations journaled during the replay join it.
    std::optional<PendingSyncOperation> next;
    for (const PendingSyncOperation &op : loadPending())
      if (!tried.count(op.id) && !inFlight_.count(op.id)) {
        next = op;
        break;
      }
    if (!next) break;
    tried.insert(next->id);
    // Marked before apply(), as that call expects; apply() removes the mark itself.
    inFlight_.insert(next->id);
    const Applied result = co_await apply(*next);
    touched = true;
    if (result.outcome == Outcome::insufficient)
      dropped = QStringLiteral("Failed to withdraw: ") + result.error.localizedDescription();
    // Stops at the first operation that has to wait, leaving the later ones in order for the next
    // replay. A refused or half-booked operation doesn't stop the loop.
    if (result.outcome == Outcome::pending) {
      platform::logWarning(QStringLiteral("[CarrotSync] replay stopped, kept for the next try: ") +
                           result.error.localizedDescription());
      break;
    }
  }
  pendingCount = int(loadPending().size());
  isSyncing = false;
  if (touched && isOnline.get()) {
    CarrotService &service = CarrotService::shared();
    co_await service.loadWallet();
    // Set after the reload, because loadWallet clears errorMessage and would wipe out the notice
    // of a dropped withdrawal.
    if (dropped) service.errorMessage = dropped;
  }
  co_return touched;
}

QCoro::Task<> CarrotSyncManager::syncNow() {
  if (!isOnline.get()) co_return;
  // Journal first, then the wallet, so the row loaded below already includes what the replay could
  // write.
  if (!loadPending().empty()) co_await processQueue();
  // Set again here because runReplay clears the flag when it ends.
  isSyncing = true;
  CarrotService &service = CarrotService::shared();
  co_await service.loadWallet();
  isSyncing = false;
  lastSyncAt = platform::Date::now();
}

}  // namespace vantry
