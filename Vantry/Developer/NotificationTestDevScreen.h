// "Test Notification": asks for notification permission when needed and
// schedules one local notification a second ahead, to see which icon the
// desktop draws on it.
#pragma once

#include "platform/core/Observable.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <QString>

#include <memory>

namespace vantry {

class NotificationTestModel : public platform::ObservableObject {
 public:
  ~NotificationTestModel() override { *alive_ = false; }
  // Raw authorisation status: 0 not determined … 4 ephemeral.
  int authStatus() const { return (observed(), authStatus_); }
  QString lastResult() const { return (observed(), lastResult_); }
  bool isSending() const { return (observed(), isSending_); }

  static QString statusName(int raw);
  static bool isGranted(int raw) { return raw == 2 || raw == 3; }
  static constexpr int kDenied = 1;
  static constexpr int kNotDetermined = 0;

  void refreshStatus();
  void requestPermission();
  void send();

  // Tests: a status the center would not report.
  void setAuthStatusForTesting(int raw) { setStatus(raw); }

 private:
  void setStatus(int raw);
  void finish(const QString &result);
  void schedule();

  int authStatus_ = kNotDetermined;
  QString lastResult_;
  bool isSending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct NotificationTestDevScreen : ui::Component<NotificationTestDevScreen> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
