/*
 * Answers one location request through the location plugin and turns what comes back into a fix or
 * an error. request() looks up the plugin's entry point and gives it a callback that runs each
 * answer through result(). The source that tests choose sits in one static, read at every request,
 * so a change applies from the next one.
 */
#include "CurrentLocation.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/Plugins.h"

namespace platform::CurrentLocation {
namespace current_location_detail {

struct SourceChoice {
  QString plugin;
  QVariantMap parameters;
};

SourceChoice &testChoice() {
  static SourceChoice choice;
  return choice;
}

Error error(ErrorCode code, const QString &text) { return Error(QStringLiteral("kCLErrorDomain"), code, text); }

Result<LocationFix> result(const PositionAnswer &answer) {
  switch (answer.kind) {
    case PositionAnswer::Fix:
      return LocationFix{answer.latitude, answer.longitude, answer.horizontalAccuracy,
                         Date::fromQDateTime(answer.timestamp)};
    case PositionAnswer::Denied:
      return error(denied, QStringLiteral("Location access was denied."));
    case PositionAnswer::Unknown:
      break;
  }
  // Also reached for a kind outside the enum, so a strange answer still gives the handler an
  // error.
  return error(locationUnknown, QStringLiteral("The current location is not known."));
}

}  // namespace current_location_detail

namespace d = current_location_detail;

void request(Handler done, int timeoutMs) {
  auto *start = plugins::function<StartPosition>("location", "vantryRequestPosition");
  const d::SourceChoice &test = d::testChoice();
  const auto answered = [done](const PositionAnswer &answer) { done(d::result(answer)); };
  // A false return means nothing will be answered, so answering below keeps the handler to one
  // run.
  if (!start || !start(test.plugin, test.parameters, timeoutMs, answered)) {
    logOnce(QStringLiteral("no-position-source"), QStringLiteral("No position source is installed"));
    onMain([done] { done(d::error(locationUnknown, QStringLiteral("Location services are not available."))); });
  }
}

void setSourceForTesting(const QString &plugin, const QVariantMap &parameters) {
  d::testChoice() = {plugin, parameters};
}

}  // namespace platform::CurrentLocation
