/*
 * Turns each document-store notice into a warning for the global error banner. The record is built
 * on the thread that reports the notice, then queued to the main thread.
 */
#include "StoreNotices.h"

#include "Shell/GlobalErrorStore.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace vantry::StoreNotices {

AppError record(const platform::DocumentStore::Notice &notice) {
  using Kind = platform::DocumentStore::Notice::Kind;
  AppError e;
  e.id = QUuid::createUuid();
  e.timestamp = platform::Date::now();
  e.severity = ErrorSeverity::warning;
  e.source = QStringLiteral("Storage");
  if (notice.kind == Kind::setAside) {
    e.shortMessage = QStringLiteral("Couldn't read %1").arg(notice.storeName);
    // Both values go into one arg call, so a "%2" inside the reason is not taken for a
    // placeholder.
    e.fullMessage = QStringLiteral("The file %1, so Vantry set it aside as %2 and started without it. "
                                   "Nothing in it was deleted.")
                        .arg(notice.reason, notice.asidePath);
  } else {
    // The short message names the file alone: "/a/b/habits.json" gives "Couldn't save
    // habits.json".
    e.shortMessage = QStringLiteral("Couldn't save %1").arg(QFileInfo(notice.path).fileName());
    e.fullMessage = QStringLiteral("%1 is a symbolic link, so nothing was written there or where it points. "
                                   "Remove the link so Vantry can save again.")
                        .arg(notice.path);
  }
  e.technicalDetails = notice.path;
  return e;
}

void install() {
  platform::DocumentStore::setNoticeHandler([](const platform::DocumentStore::Notice &notice) {
    // Built before queuing and captured by value, so the queued call does not depend on the notice
    // reference. Delivery needs an application object.
    const AppError error = record(notice);
    // Stores read and write on their own queues: the banner's store lives on the main thread.
    if (QCoreApplication *app = QCoreApplication::instance())
      QMetaObject::invokeMethod(app, [error] { GlobalErrorStore::shared().add(error); }, Qt::QueuedConnection);
  });
}

}  // namespace vantry::StoreNotices
