// The app's two test suites, the smoke suite and the CI suite, registered once
// when the store is created. Checks that need the app's services (sign-in,
// backend, screens) run through bodies the shell installs by check name; a
// check with no installed body fails and says so rather than passing unseen.
#pragma once

#include "SmokeTestSuite.h"

namespace vantry {

class QARunnerStore {
 public:
  static QARunnerStore &shared();
  static void resetSharedForTesting();

  SmokeTestSuite smokeSuite;
  SmokeTestSuite ciSuite;

  static void registerSmokeTests(SmokeTestSuite &suite);
  static void registerCITests(SmokeTestSuite &suite);

  // The body of the check of that name in both lists, looked up when the check runs.
  static void installCheck(const QString &name, SmokeCheck body);
  static void removeInstalledChecksForTesting();

  // Writes a scratch key to the standard defaults, reads it back and removes it.
  static QCoro::Task<platform::Result<void>> defaultsReadWriteCheck();

  QARunnerStore();
};

}  // namespace vantry
