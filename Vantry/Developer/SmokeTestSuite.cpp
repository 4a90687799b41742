/*
 * Runs the registered checks one at a time and publishes their progress as rows an observer can
 * follow. addTest fills the list of checks; runAll takes a copy of it, lays out a pending row for
 * each check, then awaits them in order and rewrites the row at the same index before and after.
 * The counters and the total read whatever rows are published at that moment, so during a run they
 * give partial figures.
 */
#include "SmokeTestSuite.h"

#include <array>
#include <utility>

namespace vantry {
namespace {
constexpr std::array<std::pair<SmokeTestStatus, const char *>, 5> kRawValues{{
    {SmokeTestStatus::pending, "pending"},
    {SmokeTestStatus::running, "running"},
    {SmokeTestStatus::pass, "pass"},
    {SmokeTestStatus::fail, "fail"},
    {SmokeTestStatus::skipped, "skipped"},
}};
}  // namespace

QString rawValue(SmokeTestStatus status) {
  for (const auto &entry : kRawValues)
    if (entry.first == status) return QString::fromLatin1(entry.second);
  return {};
}

std::optional<SmokeTestStatus> smokeTestStatusFromRaw(const QString &raw) {
  for (const auto &entry : kRawValues)
    if (raw == QLatin1String(entry.second)) return entry.first;
  return std::nullopt;
}

platform::Error smokeTestError(SmokeTestErrorKind kind, const QString &message) {
  return platform::Error(QStringLiteral("SmokeTestError"), int(kind), message);
}

void SmokeTestSuite::addTest(const QString &name, SmokeCheck test) {
  tests.mutate([&](std::vector<SmokeTestEntry> &list) { list.push_back({name, std::move(test)}); });
}

void SmokeTestSuite::replaceRow(int index, SmokeTestStatus status, double duration,
                                std::optional<QString> message) {
  results.mutate([&](std::vector<SmokeTestResult> &rows) {
    // Rows and checks are matched by position, so an index outside the current rows is dropped
    // instead of written.
    if (index < 0 || index >= int(rows.size())) return;
    SmokeTestResult &row = rows[size_t(index)];
    // The whole row is rebuilt with a new id at each change of status, so an id does not follow a
    // check through its run. Only the name carries over from the old row.
    row = SmokeTestResult{QUuid::createUuid(), row.name, status, duration, std::move(message)};
  });
}

QCoro::Task<> SmokeTestSuite::runAll() {
  if (isRunning.get()) co_return;
  // Set before the first co_await, so a second call made while a check is suspended finds the flag
  // and returns.
  isRunning = true;
  lastRunDate = platform::Date::now();
  // The checks of this run: a check registered meanwhile waits for the next one.
  const std::vector<SmokeTestEntry> checks = tests.get();
  std::vector<SmokeTestResult> fresh;
  fresh.reserve(checks.size());
  for (const SmokeTestEntry &entry : checks) fresh.push_back({QUuid::createUuid(), entry.name, SmokeTestStatus::pending, 0, std::nullopt});
  results = std::move(fresh);

  for (int i = 0; i < int(checks.size()); ++i) {
    currentTestIndex = i;
    replaceRow(i, SmokeTestStatus::running, 0, std::nullopt);
    const platform::Date start = platform::Date::now();
    // Calling through the local copy keeps the check's function object alive while its coroutine
    // is suspended, even if the published list changes meanwhile.
    const platform::Result<void> outcome = co_await checks[size_t(i)].test();
    const double elapsed = platform::Date::now().timeIntervalSince(start);
    if (outcome.ok())
      replaceRow(i, SmokeTestStatus::pass, elapsed, std::nullopt);
    else
      replaceRow(i, SmokeTestStatus::fail, elapsed, outcome.error().localizedDescription());
  }
  // Back to -1, the value for no current check, before the flag that ends the run is cleared.
  currentTestIndex = -1;
  isRunning = false;
}

int SmokeTestSuite::countWhere(const std::function<bool(const SmokeTestResult &)> &pred) const {
  int n = 0;
  for (const SmokeTestResult &row : results.get())
    if (pred(row)) ++n;
  return n;
}

// Skipped counts as finished: rows of pass, skipped and running give a completedCount of 2.
static bool finished(const SmokeTestResult &row) {
  return row.status != SmokeTestStatus::pending && row.status != SmokeTestStatus::running;
}

int SmokeTestSuite::completedCount() const { return countWhere(finished); }
int SmokeTestSuite::passedCount() const {
  return countWhere([](const SmokeTestResult &r) { return r.status == SmokeTestStatus::pass; });
}
int SmokeTestSuite::failedCount() const {
  return countWhere([](const SmokeTestResult &r) { return r.status == SmokeTestStatus::fail; });
}
int SmokeTestSuite::skippedCount() const {
  return countWhere([](const SmokeTestResult &r) { return r.status == SmokeTestStatus::skipped; });
}

double SmokeTestSuite::totalDuration() const {
  double total = 0;
  for (const SmokeTestResult &row : results.get())
    if (finished(row)) total += row.duration;
  return total;
}

}  // namespace vantry
