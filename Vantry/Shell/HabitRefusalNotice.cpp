#include "HabitRefusalNotice.h"

#include "Shell/GlobalErrorStore.h"

namespace vantry::HabitRefusalNotice {

AppError record(const HabitController::WriteRefusal &refusal) {
  AppError e;
  e.id = QUuid::createUuid();
  e.timestamp = platform::Date::now();
  e.severity = ErrorSeverity::warning;
  e.source = QStringLiteral("Habits");
  e.shortMessage = refusal.headline;
  e.fullMessage = refusal.detail;
  return e;
}

void install() {
  HabitController::installWriteRefusalHook(
      [](const HabitController::WriteRefusal &refusal) { GlobalErrorStore::shared().add(record(refusal)); });
}

}  // namespace vantry::HabitRefusalNotice
