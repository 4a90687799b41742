// The signed-in root hands the user to the services: once when the signed-in
// content appears, and again each time the app becomes active. The order is
// fixed; each task starts after the hook has returned, in the order queued.
// Every call goes through SessionServices so the order can be checked.
#pragma once

#include "platform/core/Date.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vantry {

class SessionServices {
 public:
  virtual ~SessionServices() = default;
  // The real shared services.
  static SessionServices &live();

  virtual std::optional<QString> currentUserId();
  virtual QCoro::Task<> refreshDevFlag();
  virtual void startJobQueue(const QString &userId);
  virtual QCoro::Task<> drainJobQueue();
  virtual void loadCompletionHistory(const QString &userId);
  virtual void recordCompletedDays();
  // One coalesced push of the completion history: a push asked for while one
  // runs becomes exactly one more push after it.
  virtual QCoro::Task<> pushCompletionHistory();
  virtual QCoro::Task<> syncEntryLog(QString userId);
  virtual void loadDayReports(const QString &userId);
  virtual void scheduleDayReportPublish();
  virtual QCoro::Task<> startFilterController();
  virtual QCoro::Task<> stampPlatform();
  virtual void startBrowserGuard();
  virtual void refreshBrowserGuard();
  virtual void loadHourlyBuckets(platform::Date now);
  // Opens the user's realtime channels (own filter status, catalogue, friends),
  // so what others do reaches every screen, whichever page is showing.
  virtual QCoro::Task<> watchRealtime(QString userId);
  virtual QCoro::Task<> refreshIncomingPokes();
  virtual QCoro::Task<> touchPresence(platform::Date now);
  virtual QCoro::Task<> refreshWaiverArrivals();
  virtual QCoro::Task<> refreshWaiverDecisions();
  virtual void syncHabitsFromServer();
  virtual void updateWaterWatching();
};

namespace SessionHooks {
void firstAppearance(SessionServices &services = SessionServices::live());
// Runs only when the new phase is active.
void activation(bool becameActive, SessionServices &services = SessionServices::live());
void completionHistoryHandOver(SessionServices &services);
void dayReportHandOver(SessionServices &services);
}  // namespace SessionHooks

}  // namespace vantry
