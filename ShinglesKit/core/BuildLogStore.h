// The captured output and outcome of one run of a long operation (a build, a
// project command), and the driver that runs it: lines received so far, whether
// it is running, finished or failed, the failure's text, the fixer's hand-over
// and the text the copy button takes. One per build log screen; main thread.
//
// Stopping matters here: Run again, Close and the screen going away stop the
// running operation's child processes (through platform::StopScope), and lines
// of a stopped run never reach the log of a newer one.
#pragma once

#include "ShinglesKit/core/ShinglesCommand.h"

#include "platform/core/Async.h"
#include "platform/core/Observable.h"
#include "platform/core/Result.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace shingles {

class BuildLogStore : public platform::ObservableObject {
 public:
  // The operation: runs with a callback that takes one line at a time (from any
  // thread) and ends in the run's error, if any.
  using Action = std::function<QCoro::Task<platform::Result<void>>(CommandOutput emit)>;
  // The fixer: gets the failed run's lines and a callback of the same kind.
  using Fix = std::function<QCoro::Task<platform::Result<void>>(QStringList lines, CommandOutput emit)>;

  // The line put between a failed run's output and its fixer's.
  static QString fixMarker();  // "── Fix ──"

  explicit BuildLogStore(Action action, Fix fix = {});
  ~BuildLogStore() override;  // stops what is running
  BuildLogStore(const BuildLogStore &) = delete;
  BuildLogStore &operator=(const BuildLogStore &) = delete;

  // Published state.
  const QStringList &lines() const { return lines_.get(); }
  bool isRunning() const { return isRunning_.get(); }
  bool didFinish() const { return didFinish_.get(); }
  // The last run or fix failed; stays set while a fix of that failure runs.
  bool didFail() const { return didFail_.get(); }
  const std::optional<QString> &errorText() const { return errorText_.get(); }
  // A copy button took the log since the last run (set by the screen).
  bool copied() const { return copied_.get(); }
  bool hasFix() const { return bool(fix_); }

  // The state changes themselves (the driver below makes them).
  void begin();
  void append(const QString &line);
  void finish();
  void fail(const QString &message);
  void beginFix();

  // Starts the operation when the store never ran: what showing the screen does.
  void startIfFresh();
  // Starts or restarts the operation: stops the one under way, empties the log.
  void run();
  // Hands the failed log to the fixer; nothing when there is none or something runs.
  void runFix();
  // Stops what runs (Close, the screen going away); the log keeps its state.
  void stop();

  // Why the last run failed, in one line (never empty).
  QString failureSummary() const;
  // What the copy buttons take: the failure's context when the run failed,
  // otherwise every line joined with LF.
  QString copyText() const;
  void setCopied(bool copied) { copied_.setIfChanged(copied); }

 private:
  struct Guard;
  void start(std::function<QCoro::Task<platform::Result<void>>(CommandOutput)> operation);
  static QCoro::Task<> drive(std::shared_ptr<Guard> guard, unsigned long long generation,
                             QCoro::Task<platform::Result<void>> running);
  static void settle(const std::shared_ptr<Guard> &guard, unsigned long long generation,
                     const platform::Result<void> &result);
  CommandOutput emitterFor(unsigned long long generation);

  Action action_;
  Fix fix_;
  platform::Published<QStringList> lines_{this};
  platform::Published<bool> isRunning_{this, false};
  platform::Published<bool> didFinish_{this, false};
  platform::Published<bool> didFail_{this, false};
  platform::Published<std::optional<QString>> errorText_{this};
  platform::Published<bool> copied_{this, false};
  // Shared with running operations: they reach the store only through it, and
  // only while their generation is the store's current one.
  std::shared_ptr<Guard> guard_;
  unsigned long long generation_ = 0;
  std::optional<platform::CancellationToken> stop_;
};

}  // namespace shingles
