// The wallet in a process of its own, for the tests that kill it. It signs in,
// replays what an earlier run left in the journal, books the plan's steps that
// no earlier run saw accepted, replays until the journal is empty and prints
// "done". Each accepted step is recorded under "crash_driver_accepted_<user>"
// in the standard defaults as "<step>:<operation id>".
// Usage: wallet-crash-driver <email> <password> <plan, e.g. d500,w200>
// WALLET_KILL_AT_JOURNAL_WRITE=N kills it (SIGKILL) just before its N-th
// write of the journal or the cached wallet.
#include "Account/AuthManager.h"
#include "Shell/SessionSubscribers.h"
#include "Wallet/CarrotService.h"
#include "Wallet/CarrotSyncManager.h"

#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QCoroTask>

#include <algorithm>
#include <csignal>
#include <cstdio>

using namespace vantry;

namespace {

QCoro::Task<int> run(QString email, QString password, QStringList plan) {
  const platform::Result<void> signedIn = co_await AuthManager::shared().signIn(email, password);
  if (!signedIn.ok()) co_return 3;
  const QString user = CarrotService::userId();
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  const QString acceptedKey = QStringLiteral("crash_driver_accepted_") + user;

  CarrotService &service = CarrotService::shared();
  CarrotSyncManager &sync = CarrotSyncManager::shared();
  co_await service.loadWallet();
  if (!service.wallet.get()) co_return 4;
  co_await sync.processQueue();

  for (int step = 0; step < plan.size(); ++step) {
    QStringList done = defaults.stringArray(acceptedKey);
    const QString prefix = QString::number(step) + u':';
    if (std::any_of(done.begin(), done.end(), [&](const QString &d) { return d.startsWith(prefix); })) continue;
    const qint64 amount = plan[step].mid(1).toLongLong();
    bool accepted = false;
    if (plan[step].startsWith(u'd'))
      accepted = co_await service.deposit(amount);
    else
      accepted = co_await service.withdraw(amount);
    if (!accepted) co_return 5;
    done.append(prefix + service.lastOperationId->toString(QUuid::WithoutBraces));
    defaults.set(acceptedKey, QJsonArray::fromStringList(done));
  }
  for (int round = 0; round < 5 && !sync.loadPending().empty(); ++round) co_await sync.processQueue();
  co_await service.loadWallet();
  co_return sync.loadPending().empty() ? 0 : 6;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc != 4) return 2;
  // Signs in as the app does.
  installSessionSubscribers();
  const int killAt = qEnvironmentVariableIntValue("WALLET_KILL_AT_JOURNAL_WRITE");
  int writes = 0;
  CarrotSyncManager::shared().beforeJournalWrite = [&] {
    if (++writes == killAt) std::raise(SIGKILL);
  };
  const QString email = QString::fromLocal8Bit(argv[1]);
  const QString password = QString::fromLocal8Bit(argv[2]);
  const QStringList plan = QString::fromLocal8Bit(argv[3]).split(u',');
  const int code = QCoro::waitFor(run(email, password, plan));
  if (code == 0) std::printf("done\n");
  std::fflush(stdout);
  // Quit at once: background work of the sign-in must not outlive the check.
  std::_Exit(code);
}
