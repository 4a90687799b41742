// A notification delegate that answers with a set presentation and records
// what it was asked and told.
#pragma once

#include "platform/system/NotificationCenter.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace platform::testing {

struct RecordingNotificationDelegate : NotificationCenterDelegate {
  NotificationPresentation answer = NotificationPresentation::bannerListSound();
  QStringList presented;
  std::vector<std::pair<QString, QString>> responses;  // identifier, action
  void willPresent(const DeliveredNotification &n, std::function<void(NotificationPresentation)> done) override {
    presented << n.request.identifier;
    done(answer);
  }
  void didReceive(const NotificationResponse &r, std::function<void()> done) override {
    responses.emplace_back(r.notification.request.identifier, r.actionIdentifier);
    done();
  }
};

}  // namespace platform::testing
