// A fixture for the carrot wallet against the fake backend: a signed-in user
// with a wallet row, the wallet services fresh for every test, a fixed clock,
// and the check every scenario ends with: each accepted operation applied
// exactly once (balance and one booking), the journal empty, the cache equal
// to the backend row.
#pragma once

#include "Vantry/Backend/BackendTestSupport.h"

#include "Wallet/CarrotService.h"
#include "Wallet/CarrotSyncManager.h"
#include "Wallet/HabitBuyingStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/Json.h"
#include "platform/core/PathMonitor.h"

#include <map>

namespace vantry::testing {

inline const QString kWallets = QStringLiteral("/rest/v1/wallets");
inline const QString kBookings = QStringLiteral("/rest/v1/carrots_transactions");
inline const QString kDailyLogs = QStringLiteral("/rest/v1/daily_habit_logs");

class WalletTest : public BackendTest {
 protected:
  QString me;

  void SetUp() override {
    BackendTest::SetUp();
    platform::PathMonitor::shared().setOnlineForTesting(true);
    resetWallet();
    platform::Clock::setFixed(*platform::Calendar::date(2026, 3, 20, 15, 0));
  }
  void TearDown() override {
    EXPECT_TRUE(waitForBackgroundWork());
    resetWallet();
    platform::PathMonitor::shared().setOnlineForTesting(true);
    BackendTest::TearDown();
  }
  static void resetWallet() {
    CarrotService::resetSharedForTesting();
    HabitBuyingStore::resetSharedForTesting();
  }
  static CarrotService &service() { return CarrotService::shared(); }
  static CarrotSyncManager &sync() { return CarrotSyncManager::shared(); }
  static void setOnline(bool online) { platform::PathMonitor::shared().setOnlineForTesting(online); }

  // Signs in and seeds the user's wallet row; the service then loads it.
  void signInWithWallet(qint64 balance, qint64 version = 1) {
    me = signIn().id;
    server.tables().insert(QStringLiteral("wallets"),
                           QJsonObject{{"id", newUuid()},
                                       {"user_id", me},
                                       {"balance_cents", double(balance)},
                                       {"created_at", "2026-03-01T08:00:00+00:00"},
                                       {"updated_at", "2026-03-01T08:00:00+00:00"},
                                       {"sync_version", double(version)}});
    await(service().loadWallet());
    server.clearLog();
  }
  QJsonObject walletRow() {
    const auto &rows = server.tables().rows(QStringLiteral("wallets"));
    for (const QJsonObject &r : rows)
      if (r.value("user_id").toString() == me) return r;
    return {};
  }
  // Another device's write: the backend changes the row and bumps its version.
  void otherDeviceAdds(qint64 delta) {
    for (QJsonObject &r : server.tables().rows(QStringLiteral("wallets")))
      if (r.value("user_id").toString() == me) {
        r.insert("balance_cents", double(r.value("balance_cents").toInteger() + delta));
        r.insert("sync_version", double(r.value("sync_version").toInteger() + 1));
      }
  }
  // Booking id → signed amount.
  std::map<QString, qint64> bookings() {
    std::map<QString, qint64> out;
    for (const QJsonObject &r : server.tables().rows(QStringLiteral("carrots_transactions"))) {
      const qint64 amount = r.value("amount_cents").toInteger();
      out[r.value("id").toString()] = r.value("type").toString() == "withdrawal" ? -amount : amount;
    }
    return out;
  }
  static QString idText(const QUuid &id) { return platform::json::uuidText(id); }

  // Every accepted operation applied once: the balance is the start plus the
  // bookings, each accepted id has its booking, the journal is empty and the
  // cache holds the backend row.
  void expectSettled(qint64 startBalance, const std::vector<QUuid> &accepted) {
    const QJsonObject row = walletRow();
    qint64 sum = 0;
    const auto booked = bookings();
    for (const auto &[id, amount] : booked) sum += amount;
    EXPECT_EQ(row.value("balance_cents").toInteger(), startBalance + sum);
    for (const QUuid &id : accepted) EXPECT_EQ(booked.count(idText(id)), 1u) << idText(id).toStdString();
    EXPECT_TRUE(sync().loadPending().empty());
    const auto decoded = CarrotWallet::fromJson(row, WalletCoding::backend());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(sync().loadCachedWallet(), std::optional<CarrotWallet>(*decoded));
    ASSERT_TRUE(service().wallet.get());
    EXPECT_EQ(service().wallet.get()->balanceCents, row.value("balance_cents").toInteger());
  }
};

}  // namespace vantry::testing
