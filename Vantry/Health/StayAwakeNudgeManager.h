// The hourly stay-awake step report: one repeating notification a few minutes
// before each hour ends, and a log of the nudges the user saw while the app was
// in front or opened. The notification routing hands notifications in through
// the two hooks; the settings are only read, once, at construction.
#pragma once

#include "platform/core/Date.h"
#include "platform/core/Observable.h"
#include "platform/system/NotificationCenter.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

struct NudgeEvent {
  QUuid id;
  platform::Date date;
  QString source;
  QString appState;
  std::optional<qint64> stepsThisHour;
  QString action;
  std::optional<QString> title;
  std::optional<QString> body;

  bool operator==(const NudgeEvent &) const = default;
  QJsonObject toJson() const;
  static std::optional<NudgeEvent> fromJson(const QJsonValue &value);
};

class StayAwakeNudgeManager : public platform::ObservableObject {
 public:
  static StayAwakeNudgeManager &shared();
  // Tests: the next shared() reads the settings and the log again.
  static void resetSharedForTesting();
  // Hands the two hooks to the app's notification routing (the shell, at start).
  static void installHandlers();

  static constexpr int kMaxEvents = 200;
  static constexpr int kMaxRecordedKeys = 400;
  static constexpr const char *kReportIdentifier = "stay-awake-hourly-report";

  StayAwakeNudgeManager();

  // Any thread: the work is done on the main thread, where the log and its
  // keys are read, changed and written, so two hooks never lose an entry.
  void recordPresented(const platform::DeliveredNotification &notification,
                       std::function<void(platform::NotificationPresentation)> completion);
  void recordOpened(const platform::NotificationResponse &response, std::function<void()> completion);
  void scheduleReport(qint64 steps);

  // Newest first.
  const std::vector<NudgeEvent> &events() const { return events_.get(); }
  bool isReportingOn() const { return isReportingOn_.get(); }
  qint64 stepGoalPerHour() const { return stepGoalPerHour_.get(); }
  qint64 leadMinutes() const { return leadMinutes_.get(); }
  const std::optional<QString> &backgroundDeliveryError() const { return backgroundDeliveryError_.get(); }

  // The minute of every hour at which the report fires for a lead time.
  static int reportMinute(qint64 leadMinutes);
  // "3–4 PM": the hour that contains `at`.
  static QString hourWindowLabel(platform::Date at);
  platform::NotificationContent makeReportContent(qint64 steps, const QString &hourLabel) const;
  // The request identifier and the delivery second: one key per delivered notification.
  static QString deduplicationKey(const platform::DeliveredNotification &notification);

 private:
  void loadSettings();
  // True when the notification was not logged before (it is logged now).
  bool recordOnce(const platform::DeliveredNotification &notification, const QString &source, const QString &action);
  void appendEvent(const NudgeEvent &event);

  platform::Published<std::vector<NudgeEvent>> events_{this};
  platform::Published<bool> isReportingOn_{this, false};
  platform::Published<qint64> stepGoalPerHour_{this, 250};
  platform::Published<qint64> leadMinutes_{this, 10};
  platform::Published<std::optional<QString>> backgroundDeliveryError_{this};
};

}  // namespace vantry
