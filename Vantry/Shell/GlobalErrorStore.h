// The one app-wide store of errors the user should see: newest first, capped at
// 50, each removed by itself eight seconds after it arrived. Insertions always
// go through the main event queue, even from the main thread, so a record
// reported now lands after work already queued and before work queued later.
#pragma once

#include "AppError.h"

#include "platform/core/Observable.h"

#include <QUuid>

#include <map>
#include <memory>
#include <vector>

class QObject;
class QTimer;

namespace vantry {

class GlobalErrorStore : public platform::ObservableObject {
 public:
  static GlobalErrorStore &shared();
  static void resetSharedForTesting();

  GlobalErrorStore();
  ~GlobalErrorStore() override;

  platform::Published<std::vector<AppError>> errors{this};
  platform::Published<std::optional<AppError>> currentError{this};
  const int maxErrors = 50;
  // Seconds a record stays; tests shorten it.
  double autoDismissSeconds = 8.0;

  void report(const platform::Error &error, const QString &source, const QString &shortMessage);
  void dismiss(const QUuid &id);
  void clear();
  void add(const AppError &record);

  bool hasTimerFor(const QUuid &id) const { return autoDismissTimers_.count(id) > 0; }

 private:
  void insert(const AppError &record);
  std::unique_ptr<QObject> context_;  // queued insertions die with the store
  std::map<QUuid, std::unique_ptr<QTimer>> autoDismissTimers_;
};

}  // namespace vantry
