/*
 * Keeps the wallet shown to the user in step with the backend and the local journal. A deposit or
 * withdrawal goes through book(), which journals it with CarrotSyncManager first, lets the manager
 * carry it to the backend when online, and then turns the outcome into published state. Balances
 * read from the backend pass through shown() and show(), which add what the journal has yet to
 * write and refresh the cache used when loading fails. Habit results take a simpler path: one
 * post, then an update of the local lists, with no journal behind it.
 */
#include "Wallet/CarrotService.h"

#include "Wallet/CarrotSyncManager.h"

#include "Account/AuthManager.h"
#include "Backend/BackendSettings.h"

#include "platform/core/HttpClient.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/PathMonitor.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimeZone>

#include <limits>
#include <memory>

namespace vantry {
namespace {

// Held by a resettable pointer, not as a plain static object, so that tests can destroy the
// service and get a fresh one.
std::unique_ptr<CarrotService> &serviceInstance() {
  static std::unique_ptr<CarrotService> service;
  return service;
}

constexpr const char *kStatusInfo = "status";

}  // namespace

platform::Error WalletReply::error(const char *method) const {
  platform::Error e(QStringLiteral("CarrotService"), -1, QLatin1String(method) + QStringLiteral(" failed"));
  // With no HTTP answer the transport's own text says more than "GET failed", so it replaces the
  // error. The status is attached after this, so both forms carry it and isRefusal can read it
  // back.
  if (status == 0 && !transportError.isEmpty()) e = platform::Error(QStringLiteral("CarrotService"), 0, transportError);
  e.userInfo.emplace_back(QLatin1String(kStatusInfo), QString::number(status));
  return e;
}

// Rebuilds a reply from the status that error() stored, so the classification stays in WalletReply
// alone. A 403 is a refusal, a 503 or a 0 is not, and an error without a stored status is never
// one.
bool WalletReply::isRefusal(const platform::Error &error) {
  for (const auto &[key, value] : error.userInfo)
    if (key == QLatin1String(kStatusInfo)) {
      WalletReply r;
      r.status = value.toInt();
      return !r.ok() && !r.transient();
    }
  return false;
}

CarrotService &CarrotService::shared() {
  if (!serviceInstance()) serviceInstance().reset(new CarrotService());
  return *serviceInstance();
}

void CarrotService::resetSharedForTesting() {
  // The service goes first because it holds a reference to the sync manager.
  serviceInstance().reset();
  CarrotSyncManager::resetSharedForTesting();
}

CarrotService::CarrotService() : sync_(CarrotSyncManager::shared()) {
  const BackendSettings settings = BackendSettings::current();
  supabaseURL = settings.projectURL;
  supabaseKey = settings.anonKey;
}

QString CarrotService::timestampText(platform::Date d) {
  // Converted to UTC but written without a zone suffix, so the reader has to know that it is UTC.
  return QLocale::c().toString(d.toQDateTime().toTimeZone(QTimeZone::utc()), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Uses the user's local day, which can differ from the day in timestampText: at 23:30 in UTC-5
// this gives today, while the timestamp already reads 04:30 tomorrow.
QString CarrotService::dayText(platform::Date d) {
  return QLocale::c().toString(d.toQDateTime().toLocalTime().date(), QStringLiteral("yyyy-MM-dd"));
}

QString CarrotService::userId() {
  return platform::UserDefaults::standard().string(QStringLiteral("user_id")).value_or(QString());
}

// --- transport ---

QCoro::Task<CarrotService::Headers> CarrotService::requestHeaders() {
  const std::optional<QString> token = co_await AuthManager::shared().validAccessToken();
  // Without a valid access token the request goes out with the anon key as bearer.
  const QByteArray bearer = (token ? *token : supabaseKey).toUtf8();
  // The Prefer header makes PostgREST return the rows it wrote. CarrotSyncManager::pushBalance
  // depends on that to tell a matched row from none, so it must stay.
  co_return Headers{{"apikey", supabaseKey.toUtf8()},
                    {"Authorization", "Bearer " + bearer},
                    {"Content-Type", "application/json"},
                    {"Prefer", "return=representation"}};
}

// Takes its arguments by value because the coroutine suspends before it is done with them. It
// reports transport failures and HTTP errors alike in the reply; callers have to check ok().
QCoro::Task<WalletReply> CarrotService::send(QByteArray method, QString table, QueryItems query, QByteArray body) {
  platform::HttpRequest request;
  request.method = method;
  request.url = postgrest::restUrl(supabaseURL, table, query);
  request.body = body;
  request.timeoutMs = 60000;
  request.headers = co_await requestHeaders();
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(request);
  co_return WalletReply{response.status, response.body, response.errorString};
}

QCoro::Task<platform::Result<QByteArray>> CarrotService::get(QString table, QueryItems query) {
  const WalletReply reply = co_await send("GET", table, query);
  if (!reply.ok()) co_return reply.error("GET");
  co_return reply.body;
}

QCoro::Task<platform::Result<void>> CarrotService::post(QString table, QJsonObject body) {
  const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
  const WalletReply reply = co_await send("POST", table, {}, data);
  if (!reply.ok()) co_return reply.error("POST");
  co_return platform::Result<void>::success();
}

// --- the wallet ---

CarrotWallet CarrotService::shown(CarrotWallet row) const {
  // A backend balance of 1000 with a journal sum of -250 is shown as 750. If the sum would
  // overflow, the row's own balance stays.
  qint64 balance = 0;
  if (!__builtin_add_overflow(row.balanceCents, sync_.unconfirmedAdjustment(), &balance)) row.balanceCents = balance;
  return row;
}

void CarrotService::show(const CarrotWallet &w) {
  wallet = w;
  sync_.saveCachedWallet(w);
}

// Ends in one of three ways: a row from the backend, found or newly created; the cached wallet; or
// an error message when there is neither. Signed out, it returns without touching any state.
QCoro::Task<> CarrotService::loadWallet() {
  const QString user = userId();
  if (user.isEmpty()) co_return;
  isLoading = true;
  errorMessage = std::nullopt;
  const QueryItems query{{QStringLiteral("user_id"), postgrest::eq(user)}, {QStringLiteral("limit"), QStringLiteral("1")}};
  platform::Result<CarrotWallet> loaded = platform::Error();
  const platform::Result<QByteArray> body = co_await get(QStringLiteral("wallets"), query);
  if (!body.ok()) {
    loaded = body.error();
  } else if (const QJsonArray rows = QJsonDocument::fromJson(*body).array(); !rows.isEmpty()) {
    loaded = CarrotWallet::fromJson(rows.first().toObject(), WalletCoding::backend());
  } else {
    // No row for this user yet, so one is created with balance 0 and version 1. It counts as
    // loaded only once the post has succeeded.
    const platform::Date now = platform::Date::now();
    const CarrotWallet created{QUuid::createUuid(), user, 0, now, now, 1};
    const QJsonObject row = created.toJson(WalletCoding::backend());
    const platform::Result<void> posted = co_await post(QStringLiteral("wallets"), row);
    loaded = posted.ok() ? platform::Result<CarrotWallet>(created) : platform::Result<CarrotWallet>(posted.error());
  }
  if (loaded.ok()) {
    show(shown(*loaded));
  } else if (const std::optional<CarrotWallet> cached = sync_.loadCachedWallet()) {
    // The cached balance was saved through show(), with journal amounts already in it, so it is
    // not passed through shown() again.
    wallet = cached;
  } else {
    errorMessage = QStringLiteral("Failed to load wallet: ") + loaded.error().localizedDescription();
  }
  isLoading = false;
}

QCoro::Task<bool> CarrotService::deposit(qint64 amountCents) { co_return co_await book(true, amountCents); }
QCoro::Task<bool> CarrotService::withdraw(qint64 amountCents) { co_return co_await book(false, amountCents); }

// Returns true when the operation was carried out or is kept in the journal for later, and false
// when it was rejected or could not be journaled. It needs a signed-in user and a loaded wallet.
QCoro::Task<bool> CarrotService::book(bool isDeposit, qint64 amountCents) {
  const QString prefix = isDeposit ? QStringLiteral("Failed to load Carrots: ") : QStringLiteral("Failed to withdraw: ");
  const QString user = userId();
  if (user.isEmpty() || !wallet.get()) co_return false;
  const CarrotWallet start = *wallet.get();
  const qint64 signedAmount = isDeposit ? amountCents : -amountCents;
  qint64 localBalance = 0;
  // The sum is computed only to detect overflow; the balance finally written is worked out from
  // the backend's row.
  if (amountCents <= 0 || __builtin_add_overflow(start.balanceCents, signedAmount, &localBalance)) {
    errorMessage = prefix + (amountCents <= 0 ? QStringLiteral("The amount must be above zero")
                                              : QStringLiteral("The amount is too large"));
    co_return false;
  }
  // An early check against the balance on screen: with 500 shown, withdrawing 700 stops here and
  // nothing is journaled. CarrotSyncManager checks again against the backend's row.
  if (!isDeposit && start.balanceCents < amountCents) {
    errorMessage = QStringLiteral("Insufficient balance");
    co_return false;
  }
  isLoading = true;
  errorMessage = std::nullopt;

  PendingSyncOperation op{QUuid::createUuid(), isDeposit ? QStringLiteral("deposit") : QStringLiteral("withdrawal"),
                          amountCents, user, platform::Date::now(), std::nullopt, {}, std::nullopt, std::nullopt};
  // Journaled before the balance changes anywhere; online it is carried at once.
  if (!sync_.enqueue(op, false)) {
    errorMessage = prefix + QStringLiteral("The operation could not be saved");
    isLoading = false;
    co_return false;
  }
  lastOperationId = op.id;
  const bool online = platform::PathMonitor::shared().isOnline();
  CarrotSyncManager::Applied applied;
  if (online) {
    sync_.inFlight_.insert(op.id);  // a replay running now leaves it to this call
    applied = co_await sync_.apply(op);
  }

  bool accepted = true;
  switch (applied.outcome) {
    case CarrotSyncManager::Outcome::applied:
      // Only a fully booked operation enters the list; the fall-through then shows the new
      // balance, as it does when the balance alone was written.
      transactions.mutate([&](std::vector<CarrotTransaction> &list) {
        list.insert(list.begin(), CarrotTransaction{QUuid::createUuid(), user, amountCents,
                                                    isDeposit ? CarrotTransactionType::deposit
                                                              : CarrotTransactionType::withdrawal,
                                                    std::nullopt, isDeposit ? QStringLiteral("Loaded Carrots")
                                                                            : QStringLiteral("Withdrew Carrots"),
                                                    platform::Date::now()});
      });
      [[fallthrough]];
    case CarrotSyncManager::Outcome::balanceOnly:
      if (applied.row) show(shown(*applied.row));
      break;
    case CarrotSyncManager::Outcome::pending:
      // Queued: shown at once, written when the backend can be reached.
      if (online)
        platform::logInfo(QStringLiteral("[Carrots] kept for later: ") + applied.error.localizedDescription());
      if (wallet.get()) {
        CarrotWallet w = *wallet.get();
        w.balanceCents += signedAmount;
        show(w);
      }
      break;
    case CarrotSyncManager::Outcome::insufficient:
      // Reloads before setting the message, because loadWallet clears errorMessage when it starts.
      co_await loadWallet();
      errorMessage = QStringLiteral("Insufficient balance");
      accepted = false;
      break;
    case CarrotSyncManager::Outcome::refused:
      errorMessage = prefix + applied.error.localizedDescription();
      accepted = false;
      break;
  }
  if (!accepted) lastOperationId.reset();
  isLoading = false;
  co_return accepted;
}

// --- daily logs ---

QCoro::Task<bool> CarrotService::logHabitResult(bool hit, QString habitName) {
  // Both names are brought to the same Unicode form, so an "é" stored as one code point matches
  // one typed as "e" plus an accent. The first active match wins.
  const QString name = habitName.normalized(QString::NormalizationForm_C);
  std::optional<HabitCommitment> chosen;
  for (const HabitCommitment &c : commitments.get())
    if (c.status == HabitCommitmentStatus::active && c.habitName.normalized(QString::NormalizationForm_C) == name) {
      chosen = c;
      break;
    }
  if (!chosen) co_return false;
  co_return co_await logDailyHabit(*chosen, hit, QStringLiteral("activity"));
}

QCoro::Task<bool> CarrotService::logDailyHabit(HabitCommitment commitment, bool hit, std::optional<QString> source) {
  const QString user = userId();
  if (user.isEmpty()) co_return false;
  const platform::Date now = platform::Date::now();
  const QJsonObject row{{"id", platform::json::uuidText(QUuid::createUuid())},
                        {"commitment_id", platform::json::uuidText(commitment.id)},
                        {"user_id", user},
                        {"date", dayText(now)},
                        {"hit", hit},
                        {"verified_via", source.value_or(QStringLiteral("manual"))},
                        {"created_at", timestampText(now)}};
  // The post comes before any local change, so a failure leaves counts and logs as they were.
  const platform::Result<void> posted = co_await post(QStringLiteral("daily_habit_logs"), row);
  if (!posted.ok()) {
    errorMessage = QStringLiteral("Failed to log habit: ") + posted.error().localizedDescription();
    co_return false;
  }
  commitments.mutate([&](std::vector<HabitCommitment> &list) {
    for (HabitCommitment &c : list)
      if (c.id == commitment.id) {
        (hit ? c.daysHit : c.daysMissed) += 1;
        break;
      }
  });
  const DailyHabitLog log{QUuid::createUuid(), commitment.id, now, hit, source, now};
  // Keeps one entry per commitment: a second result replaces the first in this list.
  todayLogs.mutate([&](std::vector<DailyHabitLog> &logs) {
    for (DailyHabitLog &l : logs)
      if (l.commitmentId == commitment.id) {
        l = log;
        return;
      }
    logs.push_back(log);
  });
  co_return true;
}

}  // namespace vantry
