/*
 * Fills two suites with named checks whose bodies are looked up only at run time. The names are
 * registered when the store is constructed, while the bodies sit in a separate process-wide table,
 * so installing may come before or after the store exists. Running a name that has no body gives a
 * logged failure.
 */
#include "QARunnerStore.h"

#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QHash>

#include <memory>

namespace vantry {
namespace {
std::unique_ptr<QARunnerStore> &sharedStore() {
  static std::unique_ptr<QARunnerStore> store;
  return store;
}

QHash<QString, SmokeCheck> &installedChecks() {
  static QHash<QString, SmokeCheck> checks;
  return checks;
}

QCoro::Task<platform::Result<void>> notInstalled(QString name) {
  platform::logOnce(QStringLiteral("qa-check-") + name, name + QStringLiteral(": no check installed"));
  co_return deviceCheckFailed(QStringLiteral("No check installed: ") + name);
}

// The check body of a name: the installed one when the check runs, else a failure.
SmokeCheck installed(const QString &name) {
  // Captures the name, not the body, so a body installed or replaced after registration is the one
  // that runs.
  return [name]() -> QCoro::Task<platform::Result<void>> {
    const auto found = installedChecks().constFind(name);
    // An entry holding an empty function counts as not installed; calling it would throw.
    if (found != installedChecks().constEnd() && *found) return (*found)();
    return notInstalled(name);
  };
}

void addInstalled(SmokeTestSuite &suite, std::initializer_list<const char *> names) {
  for (const char *name : names) suite.addTest(QString::fromUtf8(name), installed(QString::fromUtf8(name)));
}
}  // namespace

QARunnerStore::QARunnerStore() {
  registerSmokeTests(smokeSuite);
  registerCITests(ciSuite);
}

QARunnerStore &QARunnerStore::shared() {
  auto &s = sharedStore();
  if (!s) s = std::make_unique<QARunnerStore>();
  return *s;
}
// Destroys the store and both suites, so references from shared() must not be used after this
// call. Installed bodies stay, as they live in their own table.
void QARunnerStore::resetSharedForTesting() { sharedStore().reset(); }

void QARunnerStore::installCheck(const QString &name, SmokeCheck body) {
  installedChecks().insert(name, std::move(body));
}
void QARunnerStore::removeInstalledChecksForTesting() { installedChecks().clear(); }

void QARunnerStore::registerSmokeTests(SmokeTestSuite &suite) {
  addInstalled(suite, {"UI: Habits Tab Loads", "UI: Verification Tab Loads", "UI: Screen Time Tab Loads",
                       "UI: History Tab Loads", "UI: Account Tab Loads", "Keychain Token Stored",
                       "HealthKit Access", "Camera Access", "Location Access", "Offline Handling",
                       "Auth: Sign In", "Auth: Session Valid", "Auth: Sign Out"});
  // The backend checks.
  addInstalled(suite, {"API: Fetch Habits", "API: Create Habit", "API: Delete Habit", "API: Fetch Carrots",
                       "API: Load Carrots"});
  // These five names are also in the CI list, so one installed body serves both suites.
  addInstalled(suite, {"App Launch", "Main Tab Navigation", "Habit List Loads", "Verification Hub",
                       "Screen Time Tab"});
}

void QARunnerStore::registerCITests(SmokeTestSuite &suite) {
  addInstalled(suite, {"App Launch", "Main Tab Navigation", "Habit List Loads", "Verification Hub",
                       "Screen Time Tab", "History Tab", "Account Tab"});
  suite.addTest(QStringLiteral("UserDefaults Read/Write"), [] { return defaultsReadWriteCheck(); });
  addInstalled(suite, {"HabitController Load", "Auth State Check"});
}

QCoro::Task<platform::Result<void>> QARunnerStore::defaultsReadWriteCheck() {
  const QString key = QStringLiteral("qa_scratch_read_write");
  // A fresh value per run, so a leftover from an earlier run cannot pass as this write.
  const QString written = QUuid::createUuid().toString(QUuid::WithoutBraces);
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  if (!defaults.set(key, written)) co_return deviceCheckFailed(QStringLiteral("Could not write to UserDefaults"));
  const std::optional<QString> readBack = defaults.string(key);
  // Removed before the comparison, so a mismatch leaves no scratch key behind either.
  defaults.remove(key);
  // A missing value is an empty optional, which differs from any string, so a lost write fails
  // here too.
  if (readBack != written)
    co_return deviceCheckFailed(QStringLiteral("UserDefaults returned a different value than was written"));
  if (defaults.string(key))
    co_return deviceCheckFailed(QStringLiteral("UserDefaults kept a removed key"));
  co_return platform::Result<void>{};
}

}  // namespace vantry
