#include "FilterOffAlert.h"

#include "filter-model/src/FilterAppGroupStore.h"

#include "platform/core/UserDefaults.h"
#include "platform/system/NotificationCenter.h"

namespace vantry {

namespace {
const QString kFilterOffIdentifier = QStringLiteral("filter-off");
}

void postFilterOffAlert(FilterStopReason reason, platform::UserDefaults *suite, platform::Date now) {
  if (!suite) return;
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
      return;
  }
  if (suite->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt))) return;
  if (suite->contains(QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt))) {
    const double quietAt = suite->doubleValue(QLatin1String(FilterAppGroupKeys::kOffAlertQuietAt));
    const double since = now.timeIntervalSince1970() - quietAt;
    if (since >= 0 && since <= 20) return;
  }
  suite->set(QLatin1String(FilterAppGroupKeys::kOffAlertedAt), now.timeIntervalSince1970());
  platform::NotificationRequest request;
  request.identifier = kFilterOffIdentifier;
  request.content.title = title;
  request.content.body = body;
  platform::NotificationCenter::current().add(request);
}

void clearFilterOffAlert(platform::UserDefaults *suite) {
  if (!suite || !suite->contains(QLatin1String(FilterAppGroupKeys::kOffAlertedAt))) return;
  suite->remove(QLatin1String(FilterAppGroupKeys::kOffAlertedAt));
  platform::NotificationCenter::current().removeDeliveredNotifications({kFilterOffIdentifier});
}

}  // namespace vantry
