// The wallet service against the fake backend: load or create, the cached
// fallback, deposits and withdrawals online and offline, the balance written
// as a compare-and-set, and the daily habit logs.
#include "WalletTestSupport.h"

#include <QLocale>

namespace vantry::testing {
namespace {

using fake::HttpReply;

// Signed out, the service refuses bookings and habit logs without a request. Signed in, an online
// booking goes out as a wallet GET, a PATCH filtered on the version read and a POST of the
// booking, while an offline one waits in the journal until a replay sends it. Tests therefore
// compare what the service publishes, the backend's rows and the journal, often ending in
// expectSettled with a starting balance and the operation ids. Faults and holds are set before the
// call they should hit, and background work is awaited before the rows are read.
TEST_F(WalletTest, SignedOutSendsNothing) {
  await(service().loadWallet());
  EXPECT_FALSE(await(service().deposit(100)));
  EXPECT_FALSE(await(service().withdraw(100)));
  EXPECT_FALSE(await(service().logDailyHabit(HabitCommitment{}, true, std::nullopt)));
  EXPECT_FALSE(service().isLoading.get());
  EXPECT_TRUE(server.log().empty());
}

TEST_F(WalletTest, LoadCreatesAMissingWalletThenReadsIt) {
  me = signIn().id;
  await(service().loadWallet());
  ASSERT_EQ(server.count("POST", kWallets), 1);
  const QJsonObject row = walletRow();
  EXPECT_EQ(row.value("balance_cents").toInteger(), 0);
  EXPECT_EQ(row.value("sync_version").toInteger(), 1);
  ASSERT_TRUE(service().wallet.get());
  EXPECT_EQ(idText(service().wallet.get()->id), row.value("id").toString());

  // Clearing the log makes the counts below cover the second load only: one read and no second
  // create.
  server.clearLog();
  await(service().loadWallet());
  EXPECT_EQ(server.count("POST", kWallets), 0);
  EXPECT_EQ(server.count("GET", kWallets), 1);
  EXPECT_EQ(sync().loadCachedWallet(), service().wallet.get());
}

TEST_F(WalletTest, FailedLoadFallsBackToTheCache) {
  me = signIn().id;
  server.scriptFailure("GET", kWallets, HttpReply::json(500, QJsonObject{{"message", "down"}}));
  await(service().loadWallet());
  EXPECT_EQ(service().errorMessage.get(), QStringLiteral("Failed to load wallet: GET failed"));
  EXPECT_FALSE(service().wallet.get());
  EXPECT_FALSE(service().isLoading.get());

  // This random id is never sent to the backend, so the equality at the end can only come from the
  // cache. The first load had no cached copy to show and reported its error; this one has a copy,
  // shows it and leaves no error.
  const CarrotWallet cached{QUuid::createUuid(), me, 700, platform::Date(), platform::Date(), 3};
  sync().saveCachedWallet(cached);
  server.dropNext("GET", kWallets);
  await(service().loadWallet());
  EXPECT_FALSE(service().errorMessage.get());
  EXPECT_EQ(service().wallet.get(), cached);
}

TEST_F(WalletTest, OnlineBookingsWriteTheBalanceAndOneBookingEach) {
  signInWithWallet(1000);
  ASSERT_TRUE(await(service().deposit(500)));
  // Copied at once, because the next accepted operation replaces lastOperationId.
  const QUuid first = *service().lastOperationId;
  EXPECT_EQ(service().wallet.get()->balanceCents, 1500);
  // The balance write is filtered on the version read.
  const auto patch = server.requests("PATCH", kWallets);
  ASSERT_EQ(patch.size(), 1u);
  EXPECT_EQ(queryOf(patch[0])["sync_version"], "eq.1");
  // The body carries the new balance alone. The version still goes from 1 to 3 over the two
  // accepted writes of this test, so the backend's side advances it and the client only filters on
  // it.
  EXPECT_EQ(patch[0].request.jsonObject(), (QJsonObject{{"balance_cents", 1500}}));
  const QJsonObject booking = server.requests("POST", kBookings).at(0).request.jsonObject();
  // The booking is posted under the operation's own id, which is how expectSettled can be given
  // operation ids to look for.
  EXPECT_EQ(booking.value("id").toString(), idText(first));
  EXPECT_EQ(booking.value("description").toString(), "Loaded Carrots");
  EXPECT_EQ(booking.value("created_at").toString(), "2026-03-20T15:00:00");
  ASSERT_EQ(service().transactions.get().size(), 1u);

  // The balance is 1500 here, so the sum would be the largest qint64 plus 500. The refusal has to
  // come before the addition, since signed overflow is undefined.
  EXPECT_FALSE(await(service().deposit(std::numeric_limits<qint64>::max() - 1000)));  // would overflow
  EXPECT_EQ(service().errorMessage.get(), QStringLiteral("Failed to load Carrots: The amount is too large"));
  // Withdrawing exactly the balance goes ahead; one cent more does not.
  ASSERT_TRUE(await(service().withdraw(1500)));
  const QUuid second = *service().lastOperationId;
  // The balance is now 0. With the log emptied, the check below shows that the refusal of one cent
  // is decided locally, without asking the backend.
  server.clearLog();
  EXPECT_FALSE(await(service().withdraw(1)));
  EXPECT_EQ(service().errorMessage.get(), QStringLiteral("Insufficient balance"));
  EXPECT_TRUE(server.log().empty());
  // Zero and negative amounts are refused before a request is made; a deposit of -5 would
  // otherwise lower the balance.
  for (const qint64 bad : {qint64(0), qint64(-5)}) {
    EXPECT_FALSE(await(service().deposit(bad))) << bad;
    EXPECT_TRUE(service().errorMessage.get()->startsWith("Failed to load Carrots: ")) << bad;
  }
  EXPECT_TRUE(server.log().empty());
  EXPECT_EQ(walletRow().value("sync_version").toInteger(), 3);
  // 1000 + 500 - 1500 leaves 0, with exactly the two accepted operations booked.
  expectSettled(1000, {first, second});
}

TEST_F(WalletTest, OfflineDepositIsShownAtOnceAndReplayedOnce) {
  signInWithWallet(1000);
  setOnline(false);
  // True means accepted, not delivered: the operation is in the journal and the shown and cached
  // balances have moved, while the transaction list stays empty and the backend still holds 1000.
  ASSERT_TRUE(await(service().deposit(500)));
  const QUuid op = *service().lastOperationId;
  EXPECT_EQ(service().wallet.get()->balanceCents, 1500);
  EXPECT_TRUE(service().transactions.get().empty());
  ASSERT_EQ(sync().loadPending().size(), 1u);
  EXPECT_EQ(sync().loadPending()[0].type, "deposit");
  EXPECT_EQ(sync().loadCachedWallet()->balanceCents, 1500);
  EXPECT_TRUE(server.log().empty());

  // Back online: the replay applies 500 to the backend's 1000, not to the 1500 shown.
  setOnline(true);
  // Going online starts the replay in the background, so the row may only be read after this wait.
  // A replay based on the shown balance would leave 2000.
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 1500);
  expectSettled(1000, {op});
}

TEST_F(WalletTest, AnotherDevicesWriteBetweenReadAndWriteIsKept) {
  signInWithWallet(1000);
  bool raced = false;
  // The hook sees each request before it is answered; returning nullopt lets the fake answer as
  // usual. The raced flag limits the rival write to the first PATCH, otherwise the retry would
  // lose the race too.
  server.setOverride([&](const fake::LoggedRequest &r) -> std::optional<HttpReply> {
    if (r.request.method == "PATCH" && !raced) {
      raced = true;
      otherDeviceAdds(200);  // lands after our read, before our write
    }
    return std::nullopt;
  });
  // The service reads 1000 at version 1, then the other device makes it 1200 at version 2. The
  // PATCH filtered on version 1 matches nothing, so the service reads again and writes 1200 + 500
  // = 1700, giving version 3.
  ASSERT_TRUE(await(service().deposit(500)));
  EXPECT_EQ(server.count("PATCH", kWallets), 2);  // the first matched no row
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 1700);
  EXPECT_EQ(walletRow().value("sync_version").toInteger(), 3);
  EXPECT_EQ(service().wallet.get()->balanceCents, 1700);
  // Only the balance write is repeated; the retry must not add a second booking.
  EXPECT_EQ(bookings().size(), 1u);
}

TEST_F(WalletTest, RefusedBookingAfterTheBalanceStaysJournaled) {
  signInWithWallet(1000);
  // The balance is written before the booking, so a refusal here leaves 1500 on the backend with
  // no booking to explain it. The journal entry is what lets a later replay close that gap.
  server.scriptFailure("POST", kBookings, HttpReply::postgrestError(400, "PGRST000", "no"));
  ASSERT_TRUE(await(service().deposit(500)));
  const QUuid op = *service().lastOperationId;
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 1500);
  EXPECT_EQ(service().wallet.get()->balanceCents, 1500);
  ASSERT_EQ(sync().loadPending().size(), 1u);
  // This mark tells the replay that only the booking is still owed. Without it the replay would
  // add the 500 again and reach 2000.
  EXPECT_TRUE(sync().loadPending()[0].balanceConfirmed());

  server.clearLog();
  await(sync().processQueue());
  EXPECT_EQ(server.count("PATCH", kWallets), 0);  // the balance is not written again
  expectSettled(1000, {op});
}

TEST_F(WalletTest, ReplayedWithdrawalTheBackendNoLongerCoversIsDropped) {
  signInWithWallet(1000);
  setOnline(false);
  ASSERT_TRUE(await(service().withdraw(800)));
  // The backend drops to 300, which no longer covers the 800 accepted offline against the cached
  // 1000.
  otherDeviceAdds(-700);  // another device spent most of it meanwhile
  setOnline(true);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(service().errorMessage.get(), QStringLiteral("Failed to withdraw: Insufficient balance"));
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 300);
  EXPECT_TRUE(bookings().empty());
  // The base is 300 because the other device's spending has no booking here, and the dropped
  // withdrawal must leave none either.
  expectSettled(300, {});
}

// Every request of a deposit fails once in each scripted way; the deposit is
// accepted (done or journaled), and a replay afterwards settles it exactly once.
TEST_F(WalletTest, ScriptedFailuresOnEveryWalletRequestApplyOnce) {
  const struct {
    const char *method;
    const QString *path;
  } requests[] = {{"GET", &kWallets}, {"PATCH", &kWallets}, {"POST", &kBookings}};
  const struct {
    const char *name;
    HttpReply reply;
    int times;
  } failures[] = {{"500", HttpReply::json(500, QJsonObject{{"message", "down"}}), 1},
                  {"dropped", HttpReply::dropped(), fake::FakeBackend::kDropTimes},
                  {"delayed", HttpReply::empty(0).withDelay(200), 1},
                  {"reply lost", HttpReply::replyLost(), 1}};
  signInWithWallet(1000);
  qint64 start = 1000;
  // Three requests times four failures give twelve deposits on one wallet, so the balance climbs
  // from 1000 to 2200.
  for (const auto &req : requests)
    for (const auto &f : failures) {
      SCOPED_TRACE(std::string(req.method) + " " + f.name);
      // The starting balance is read again and the bookings are cleared together, so that
      // expectSettled judges this round's deposit alone.
      start = walletRow().value("balance_cents").toInteger();
      server.tables().rows(QStringLiteral("carrots_transactions")).clear();
      server.clearScriptedFailures();
      server.scriptFailure(req.method, *req.path, f.reply, f.times);
      ASSERT_TRUE(await(service().deposit(100)));
      const QUuid op = *service().lastOperationId;
      // A failure the deposit did not use up must not hit the replay, which has to run against a
      // healthy backend.
      server.clearScriptedFailures();
      await(sync().processQueue());
      expectSettled(start, {op});
      // The lost reply is the hard case: the write has landed but the service cannot know it.
      // Adding blindly again would give start + 200.
      EXPECT_EQ(walletRow().value("balance_cents").toInteger(), start + 100);
    }
}

TEST_F(WalletTest, ConnectivityFlipsMidReplayLoseNothing) {
  signInWithWallet(1000);
  setOnline(false);
  std::vector<QUuid> ops;
  for (const qint64 amount : {100, 200, 300}) {
    ASSERT_TRUE(await(service().deposit(amount)));
    ops.push_back(*service().lastOperationId);
  }
  // The hold must be in place before going online, or the first read could be answered before the
  // connection is cut.
  server.holdPath(kWallets);
  setOnline(true);
  ASSERT_TRUE(server.waitForRequests("GET", kWallets, 1));
  setOnline(false);  // offline while the first operation's read is out
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());
  // The interrupted replay must keep its unfinished operations; the next one brings the balance to
  // 1000 + 100 + 200 + 300.
  EXPECT_FALSE(sync().loadPending().empty());
  setOnline(true);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 1600);
  expectSettled(1000, ops);
}

TEST_F(WalletTest, EnqueueDuringAReplayAndTwoReplaysAtOnce) {
  signInWithWallet(1000);
  setOnline(false);
  std::vector<QUuid> ops;
  for (const qint64 amount : {100, 200}) {
    ASSERT_TRUE(await(service().deposit(amount)));
    ops.push_back(*service().lastOperationId);
  }
  server.holdPath(kWallets);
  setOnline(true);  // the first replay
  ASSERT_TRUE(server.waitForRequests("GET", kWallets, 1));
  // Detached rather than awaited: the wallet read is still held, so waiting here would block
  // before releaseHeld is reached.
  platform::detach(sync().processQueue());  // a second asks: it joins
  // Offline again so that the third deposit goes to the journal instead of being sent, while the
  // first replay is still waiting for its read.
  setOnline(false);
  ASSERT_TRUE(await(service().deposit(400)));  // journaled during the replay
  ops.push_back(*service().lastOperationId);
  setOnline(true);
  server.releaseHeld();
  ASSERT_TRUE(waitForBackgroundWork());
  // Two replays side by side would overlap on the wallet path. One PATCH for each of the three
  // deposits shows that none was applied twice.
  EXPECT_LE(server.maxConcurrent(kWallets), 1);
  EXPECT_EQ(server.count("PATCH", kWallets), 3);
  EXPECT_EQ(walletRow().value("balance_cents").toInteger(), 1700);
  expectSettled(1000, ops);
}

TEST_F(WalletTest, RefreshRunsEveryMinuteWhileOnline) {
  signInWithWallet(1000);
  // Moving the test clock by 60 seconds triggers the refresh without a real wait.
  platform::Clock::advance(60);
  ASSERT_TRUE(server.waitForAnswers("GET", kWallets, 1));
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_TRUE(sync().lastSyncAt.get());
  setOnline(false);
  server.clearLog();
  // Two more periods pass offline and must not cause a single read.
  platform::Clock::advance(120);
  ASSERT_TRUE(waitForBackgroundWork());
  EXPECT_EQ(server.count("GET", kWallets), 0);
}

TEST_F(WalletTest, DailyLogsGoToTheFirstActiveCommitment) {
  me = signIn().id;
  // No commitment is loaded yet, so there is nothing to log against and no request goes out.
  EXPECT_FALSE(await(service().logHabitResult(true, "Sleep")));
  EXPECT_EQ(server.count("POST", kDailyLogs), 0);

  const auto commitment = [&](const char *name, HabitCommitmentStatus status) {
    HabitCommitment c;
    c.id = QUuid::createUuid();
    c.userId = me;
    c.habitName = QString::fromUtf8(name);
    c.status = status;
    return c;
  };
  const HabitCommitment settled = commitment("Sleep", HabitCommitmentStatus::settled);
  const HabitCommitment first = commitment("Sleep", HabitCommitmentStatus::active);
  const HabitCommitment second = commitment("Sleep", HabitCommitmentStatus::active);
  // The settled one comes first under the same name, so picking by name alone would choose
  // wrongly. Of the two active ones, the earlier in the list wins.
  service().commitments = {settled, first, second};
  // Whatever the user's locale and calendar, the texts are POSIX and Gregorian.
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  ASSERT_TRUE(await(service().logHabitResult(true, "Sleep")));
  ASSERT_TRUE(await(service().logHabitResult(false, "Sleep")));
  QLocale::setDefault(before);
  const auto posted = server.requests("POST", kDailyLogs);
  ASSERT_EQ(posted.size(), 2u);
  const QJsonObject row = posted[0].request.jsonObject();
  EXPECT_EQ(row.value("commitment_id").toString(), idText(first.id));
  EXPECT_EQ(row.value("verified_via").toString(), "activity");
  EXPECT_EQ(row.value("date").toString(), CarrotService::dayText(platform::Date::now()));
  // Without Unicode properties \d matches only 0 to 9, so digits taken from the Arabic locale
  // would fail here.
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2}$").match(row.value("date").toString()).hasMatch());
  EXPECT_EQ(row.value("created_at").toString(), "2026-03-20T15:00:00");
  EXPECT_EQ(row.value("hit"), QJsonValue(true));
  EXPECT_EQ(service().commitments.get()[1].daysHit, 1);
  EXPECT_EQ(service().commitments.get()[1].daysMissed, 1);
  EXPECT_EQ(service().commitments.get()[2].daysHit, 0);
  // Both results fall on the same day: two rows are posted and both counters move, but today's
  // list keeps one entry, the later miss.
  ASSERT_EQ(service().todayLogs.get().size(), 1u);
  EXPECT_FALSE(service().todayLogs.get()[0].hit);

  ASSERT_TRUE(await(service().logDailyHabit(second, true, std::nullopt)));
  EXPECT_EQ(server.requests("POST", kDailyLogs).back().request.jsonObject().value("verified_via").toString(), "manual");
  // The request says "manual" when no source is given, while the local entry keeps the field
  // empty.
  EXPECT_FALSE(service().todayLogs.get().back().verifiedVia);

  server.scriptFailure("POST", kDailyLogs, HttpReply::json(500, QJsonObject{}));
  EXPECT_FALSE(await(service().logDailyHabit(second, true, std::nullopt)));
  EXPECT_EQ(service().errorMessage.get(), QStringLiteral("Failed to log habit: POST failed"));
  // Still 1 from the successful log above: a failed POST must not count.
  EXPECT_EQ(service().commitments.get()[2].daysHit, 1);
}

}  // namespace
}  // namespace vantry::testing
