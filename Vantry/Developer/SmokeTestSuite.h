// The in-app test runner: an ordered list of named asynchronous checks run one
// after another on the main thread, with one result row per check. A check
// fails by returning an error; its description becomes the row's message.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Error.h"
#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

enum class SmokeTestStatus { pending, running, pass, fail, skipped };

QString rawValue(SmokeTestStatus status);
// Exactly the five raw values; any other text gives none.
std::optional<SmokeTestStatus> smokeTestStatusFromRaw(const QString &raw);

struct SmokeTestResult {
  QUuid id;
  QString name;
  SmokeTestStatus status = SmokeTestStatus::pending;
  double duration = 0;  // seconds
  std::optional<QString> errorMessage;
};

// The error every check returns for a failed expectation; its description is
// the message itself.
enum class SmokeTestErrorKind { deviceCheckFailed, viewNotRendered, assertionFailed };
platform::Error smokeTestError(SmokeTestErrorKind kind, const QString &message);
inline platform::Error deviceCheckFailed(const QString &message) {
  return smokeTestError(SmokeTestErrorKind::deviceCheckFailed, message);
}

using SmokeCheck = std::function<QCoro::Task<platform::Result<void>>()>;

struct SmokeTestEntry {
  QString name;
  SmokeCheck test;
};

class SmokeTestSuite : public platform::ObservableObject {
 public:
  platform::Published<std::vector<SmokeTestResult>> results{this};
  platform::Published<bool> isRunning{this, false};
  platform::Published<std::optional<platform::Date>> lastRunDate{this};
  platform::Published<int> currentTestIndex{this, -1};
  platform::Published<std::vector<SmokeTestEntry>> tests{this};

  // Names need not be unique.
  void addTest(const QString &name, SmokeCheck test);
  // Runs every check in order; returns at once when a run is in progress.
  QCoro::Task<> runAll();

  int completedCount() const;
  int passedCount() const;
  int failedCount() const;
  int skippedCount() const;
  double totalDuration() const;  // seconds, finished rows only

 private:
  int countWhere(const std::function<bool(const SmokeTestResult &)> &pred) const;
  void replaceRow(int index, SmokeTestStatus status, double duration, std::optional<QString> message);
};

}  // namespace vantry
