// The "filter-off" notification: posted once per off period when the filter
// stops for a reason the user should hear of, withdrawn when it is on again.
// Stays quiet for a stop the app itself caused in the last 20 seconds. The
// mark lives in the app-group suite; without a suite every eligible stop posts.
#pragma once

#include "filter-model/src/FilterStopReason.h"

#include "platform/core/Date.h"

#include <QString>

#include <functional>

namespace platform {
class UserDefaults;
class NotificationCenter;
enum class NotificationAuthorization;
}  // namespace platform

namespace vantry {

inline constexpr double kFilterOffAlertQuietSeconds = 20;

// The completion runs once on every path.
void postFilterOffAlert(FilterStopReason reason, platform::UserDefaults *suite, platform::Date now,
                        std::function<void()> completion = {});
void clearFilterOffAlert(platform::UserDefaults *suite);
// Adds the notification when the desktop allows notifications; never asks.
void deliverFilterOffAlert(platform::NotificationAuthorization settings, const QString &title, const QString &body,
                           platform::NotificationCenter &center, std::function<void()> completion);

}  // namespace vantry
