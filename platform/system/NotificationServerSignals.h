// Receives the desktop notification service's ActionInvoked and
// NotificationClosed signals (QtDBus delivers signals to slots only).
#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace platform {

class NotificationServerSignals : public QObject {
  Q_OBJECT

 public:
  std::function<void(quint32, const QString &)> onAction;
  std::function<void(quint32, quint32)> onClosed;

 public Q_SLOTS:
  void actionInvoked(uint id, const QString &action) {
    if (onAction) onAction(id, action);
  }
  void notificationClosed(uint id, uint reason) {
    if (onClosed) onClosed(id, reason);
  }
};

}  // namespace platform
