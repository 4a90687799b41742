#include "HabitRefusalNotice.h"

#include "Shell/GlobalErrorStore.h"

namespace vantry::HabitRefusalNotice {

AppError record(const HabitController::WriteRefusal &refusal) {
  AppError e;
  e.id = QUuid::createUuid();
  e.timestamp = platform::Date::now();
  e.severity = ErrorSeverity::warning;
  e.source = QStringLiteral("Habits");
  // The card says why, not only what.
  e.shortMessage = refusal.headline + QStringLiteral(". ") + refusal.reason;
  e.fullMessage = refusal.shown.isEmpty() ? refusal.reason : refusal.shown;
  return e;
}

void install() {
  HabitController::installWriteRefusalHook(
      [](const HabitController::WriteRefusal &refusal) { GlobalErrorStore::shared().add(record(refusal)); });
}

}  // namespace vantry::HabitRefusalNotice
