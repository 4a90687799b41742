#include "HabitCompletionHistory.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QJsonDocument>

namespace vantry {

HabitCompletionHistory &HabitCompletionHistory::shared() {
  static HabitCompletionHistory *history = new HabitCompletionHistory();
  return *history;
}

QString HabitCompletionHistory::storeFilePath() {
  return platform::Paths::documentPath(QString::fromLatin1(kFileName));
}

void HabitCompletionHistory::clearDays() { platform::notBuiltYet("HabitCompletionHistory::clearDays"); }

void HabitCompletionHistory::writeStoreFile(const QJsonObject &byUser) {
  platform::DocumentStore::writeJson(storeFilePath(), QJsonDocument(byUser));
}

}  // namespace vantry
