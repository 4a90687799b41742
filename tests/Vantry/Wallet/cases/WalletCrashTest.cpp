// The journal under hard kills: the wallet runs in a child process (the
// crash driver) against the fake backend this test runs. The fake's override
// hook kills it at every request boundary of the wallet, before the write is
// applied and after it but before the reply; a seeded loop also kills it at
// random journal writes and requests. After each kill the driver starts again
// and replays. Then every operation it saw accepted is applied exactly once,
// the journal is empty and the cache equals the backend row.
#include "WalletTestSupport.h"

#include <QProcess>

#include <csignal>
#include <random>

namespace vantry::testing {
namespace {

const QString kPlan = QStringLiteral("d500,w200,d300");

enum class KillMode { beforeWrite, afterWrite };

class WalletCrashTest : public WalletTest {
 protected:
  QProcess child;
  int walletRequests = 0;  // wallet requests seen in the current run
  int killAtRequest = 0;   // 0: none
  KillMode mode = KillMode::beforeWrite;
  int runs = 0;

  void SetUp() override {
    WalletTest::SetUp();
    platform::Clock::useSystem();  // the child runs on the real clock
    server.setOverride([this](const fake::LoggedRequest &r) -> std::optional<fake::HttpReply> {
      if (r.request.path != kWallets && r.request.path != kBookings) return std::nullopt;
      if (++walletRequests != killAtRequest) return std::nullopt;
      ::kill(child.processId(), SIGKILL);
      return mode == KillMode::beforeWrite ? fake::HttpReply::dropped() : fake::HttpReply::replyLost();
    });
  }

  // One run of the driver; true when it finished its plan ("done", exit 0).
  bool runDriver(const QString &email, int killAtJournalWrite = 0) {
    ++runs;
    walletRequests = 0;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTRY_NO_NETWORK_INFORMATION", "1");
    env.insert("WALLET_KILL_AT_JOURNAL_WRITE", QString::number(killAtJournalWrite));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(WALLET_CRASH_DRIVER), {email, QStringLiteral("secret-1"), kPlan});
    EXPECT_TRUE(child.waitForStarted());
    EXPECT_TRUE(vantry_test::runUntil([this] { return child.state() == QProcess::NotRunning; }, 60000));
    const QByteArray out = child.readAllStandardOutput();
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && out.contains("done");
  }

  // Runs the driver again, without kills, until it finishes.
  void finish(const QString &email) {
    killAtRequest = 0;
    ASSERT_TRUE(runDriver(email)) << child.readAllStandardError().toStdString();
  }

  // What the driver left on disk, read afresh from the file it wrote.
  void expectExactlyOnce(const QString &email, int kills) {
    const fake::FakeUser *user = server.userByEmail(email);
    ASSERT_TRUE(user);
    me = user->id;
    platform::UserDefaults disk(platform::UserDefaults::standard().filePath());
    std::vector<QString> accepted;
    for (const QString &entry : disk.stringArray(QStringLiteral("crash_driver_accepted_") + me))
      accepted.push_back(idText(QUuid::fromString(entry.section(u':', 1))));
    ASSERT_EQ(accepted.size(), 3u);
    const QJsonArray journal = QJsonDocument::fromJson(
        disk.data(QStringLiteral("carrot_sync_pending_ops_") + me).value_or("[]")).array();
    EXPECT_TRUE(journal.isEmpty());

    const QJsonObject row = walletRow();
    std::map<QString, qint64> booked;
    qint64 sum = 0;
    for (const QJsonObject &r : server.tables().rows(QStringLiteral("carrots_transactions")))
      if (r.value("user_id").toString() == me) {
        const qint64 a = r.value("amount_cents").toInteger();
        booked[r.value("id").toString()] = r.value("type").toString() == "withdrawal" ? -a : a;
        sum += booked[r.value("id").toString()];
      }
    EXPECT_EQ(row.value("balance_cents").toInteger(), sum);
    for (const QString &id : accepted) EXPECT_EQ(booked.count(id), 1u) << id.toStdString();
    // A step whose acceptance a kill hid is booked again as a new operation:
    // at most one more booking per kill, and none counted twice.
    EXPECT_LE(booked.size(), accepted.size() + size_t(kills));
    const auto cached = CarrotWallet::fromJson(
        QJsonDocument::fromJson(disk.data(QStringLiteral("carrot_sync_cached_wallet_") + me).value_or("{}")).object(),
        WalletCoding::local());
    const auto remote = CarrotWallet::fromJson(row, WalletCoding::backend());
    ASSERT_TRUE(cached.ok());
    ASSERT_TRUE(remote.ok());
    EXPECT_EQ(*cached, *remote);
  }

  QString newUser() {
    const QString email = QStringLiteral("crash%1@vantry.test").arg(runs);
    server.addUser(email, QStringLiteral("secret-1"));
    return email;
  }
  void killAtEveryBoundary(KillMode m) {
    mode = m;
    const QString clean = newUser();
    ASSERT_TRUE(runDriver(clean));
    const int boundaries = walletRequests;
    ASSERT_GE(boundaries, 10);
    for (int k = 1; k <= boundaries; ++k) {
      SCOPED_TRACE("killed at wallet request " + std::to_string(k));
      const QString email = newUser();
      killAtRequest = k;
      EXPECT_FALSE(runDriver(email));
      EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
      finish(email);
      expectExactlyOnce(email, 1);
    }
  }
};

TEST_F(WalletCrashTest, KilledBeforeEachWriteLands) { killAtEveryBoundary(KillMode::beforeWrite); }

TEST_F(WalletCrashTest, KilledAfterEachWriteLandsBeforeItsReply) { killAtEveryBoundary(KillMode::afterWrite); }

TEST_F(WalletCrashTest, KilledAtSeededRandomMoments) {
  for (const unsigned seed : {11u, 23u, 37u, 41u, 59u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const QString email = newUser();
    int kills = 0;
    for (; kills < 3; ++kills) {
      // Half the kills hit a journal or cache write, half a wallet request.
      const bool atJournal = random() % 2 == 0;
      killAtRequest = atJournal ? 0 : int(random() % 12) + 1;
      mode = random() % 2 ? KillMode::afterWrite : KillMode::beforeWrite;
      if (runDriver(email, atJournal ? int(random() % 12) + 1 : 0)) break;  // the kill came too late
    }
    finish(email);
    expectExactlyOnce(email, kills);
  }
}

}  // namespace
}  // namespace vantry::testing
