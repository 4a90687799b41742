#include "DayReportStore.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QJsonDocument>

namespace vantry {

DayReportStore &DayReportStore::shared() {
  static DayReportStore *store = new DayReportStore();
  return *store;
}

QString DayReportStore::storeFilePath() {
  return platform::Paths::documentPath(QString::fromLatin1(kFileName));
}

// The day history's issue builds loading and publishing.
void DayReportStore::loadForUser(const QString &) { platform::notBuiltYet("DayReportStore::loadForUser"); }
void DayReportStore::schedulePublish() { platform::notBuiltYet("DayReportStore::schedulePublish"); }

void DayReportStore::clearPublished() { platform::notBuiltYet("DayReportStore::clearPublished"); }

QCoro::Task<> DayReportStore::publishChangedDays() {
  platform::notBuiltYet("DayReportStore::publishChangedDays");
  co_return;
}

void DayReportStore::writeStoreFile(const QJsonObject &byUser) {
  platform::DocumentStore::writeJson(storeFilePath(), QJsonDocument(byUser));
}

}  // namespace vantry
