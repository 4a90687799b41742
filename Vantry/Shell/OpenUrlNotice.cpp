/*
 * Turns the first failed attempt to open an address into a warning for the global error store and
 * drops later ones, using a flag that lasts for the process. Nothing is reported until install()
 * has registered the handler.
 */
#include "OpenUrlNotice.h"

#include "Shell/GlobalErrorStore.h"

#include "platform/system/OpenUrl.h"

namespace vantry::OpenUrlNotice {
namespace {
bool &shown() {
  static bool s = false;
  return s;
}
}  // namespace

AppError record(const QUrl &url, const QString &sentence) {
  AppError e;
  e.id = QUuid::createUuid();
  e.timestamp = platform::Date::now();
  e.severity = ErrorSeverity::warning;
  e.source = QStringLiteral("Links");
  // The address itself, so it can be copied into a browser by hand.
  e.shortMessage = QStringLiteral("No program opened ") + url.toDisplayString();
  e.fullMessage = sentence;
  e.technicalDetails = url.toDisplayString();
  return e;
}

void install() {
  platform::setOpenUrlFailureHandler([](const QUrl &url, const QString &sentence) {
    if (shown()) return;
    // Raised before the record is added, so a failure reported during the add is already dropped.
    shown() = true;
    GlobalErrorStore::shared().add(record(url, sentence));
  });
}

void resetForTesting() { shown() = false; }

}  // namespace vantry::OpenUrlNotice
