/*
 * Decides whether a stopped filter deserves a notification, words it by stop reason and posts it,
 * and later withdraws it. Two suite entries steer this: the time from which to stay quiet, and a
 * mark that an alert was already handled. Posting sets the mark and clearing removes it, so
 * clearFilterOffAlert has to run before the next stop can alert. The permission arrives through a
 * callback, and delivery continues from there.
 */
#include "FilterOffAlert.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

namespace vantry {

namespace {
const QString kFilterOffIdentifier = QStringLiteral("filter-off");

void finish(const std::function<void()> &completion) {
  if (completion) completion();
}
}  // namespace

void postFilterOffAlert(FilterStopReason reason, platform::UserDefaults *suite, platform::Date now,
                        std::function<void()> completion) {
  std::optional<double> quietAt;
  bool alreadyAlerted = false;
  // Without a suite both values keep their defaults, so neither check below can suppress the
  // alert.
  if (suite) {
    const QJsonValue quiet = suite->value(QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt));
    if (quiet.isDouble()) quietAt = quiet.toDouble();
    alreadyAlerted = suite->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt));
  }
  QString title = QStringLiteral("Your filter is off");
  QString body;
  switch (reason) {
    case FilterStopReason::failOpen:
      title = QStringLiteral("Your filter turned itself off");
      body = QStringLiteral(
          "It stopped answering, so it was switched off to keep your internet working. Nothing is being blocked "
          "until you turn it back on.");
      break;
    case FilterStopReason::userDisabled:
      body = QStringLiteral("It was switched off outside the app, so nothing is being blocked. Open Vantry to turn it back on.");
      break;
    case FilterStopReason::configurationRemoved:
      body = QStringLiteral("The Vantry VPN was removed from this device, so nothing is being blocked.");
      break;
    default:
      // Other reasons leave before the mark is stored, so they do not use up the alert of a later,
      // eligible stop.
      return finish(completion);
  }
  if (alreadyAlerted) return finish(completion);
  if (quietAt) {
    // With a stored time of 1000, a stop at 1015 is silent and one at 1020 posts. A stored time in
    // the future gives a negative difference and does not silence anything.
    const double since = now.timeIntervalSince1970() - *quietAt;
    if (since >= 0 && since < kFilterOffAlertQuietSeconds) return finish(completion);
  }
  // Stored before the permission is known: a denied alert is not retried until the filter was on again.
  if (suite) suite->set(QLatin1String(FilterAppGroupKeys::kOffAlertedAt), now.timeIntervalSince1970());
  auto &center = platform::NotificationCenter::current();
  // Title, body and completion are captured by value because the answer may come after this
  // function has returned.
  center.getNotificationSettings([title, body, &center, completion](platform::NotificationAuthorization settings) {
    deliverFilterOffAlert(settings, title, body, center, completion);
  });
}

void deliverFilterOffAlert(platform::NotificationAuthorization settings, const QString &title, const QString &body,
                           platform::NotificationCenter &center, std::function<void()> completion) {
  if (settings != platform::NotificationAuthorization::authorized &&
      settings != platform::NotificationAuthorization::provisional)
    return finish(completion);
  platform::NotificationRequest request;
  // The identifier must match the one clearFilterOffAlert removes, or the notification would stay
  // on screen after the filter is back.
  request.identifier = kFilterOffIdentifier;
  request.content.title = title;
  request.content.body = body;
  // The completion runs whether or not adding succeeded; the flag is ignored.
  center.add(request, [completion](bool) { finish(completion); });
}

void clearFilterOffAlert(platform::UserDefaults *suite) {
  // No mark means nothing to withdraw, so repeated calls leave the notification center alone.
  if (!suite || !suite->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt))) return;
  suite->remove(QLatin1String(FilterAppGroupKeys::kOffAlertedAt));
  platform::NotificationCenter::current().removeDeliveredNotifications({kFilterOffIdentifier});
}

}  // namespace vantry
