/*
 * Reads and rewrites one JSON document that maps a progress key to an array of lesson ids. Queries
 * and updates both go through readMap, which accepts a document only when isProgressMap approves
 * its shape. An update changes a copy of the whole map and writes it back, so the read and the
 * write must not interleave with another update.
 */
#include "TutorialProgressStore.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace vantry {
namespace tutorial_progress_detail {

std::unique_ptr<TutorialProgressStore> &sharedSlot() {
  static std::unique_ptr<TutorialProgressStore> slot;
  return slot;
}

// An object whose every value is a list; anything else is not our file.
bool isProgressMap(const QJsonDocument &doc) {
  // An empty object passes, and {"anon": ["a"]} passes, but {"anon": "a"} fails because its value
  // is not an array. Array elements are not checked.
  if (!doc.isObject()) return false;
  const QJsonObject map = doc.object();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (!it.value().isArray()) return false;
  }
  return true;
}

// The stored map, or nothing when the file is missing or was moved aside.
std::optional<QJsonObject> readMap(const QString &path) {
  const platform::DocumentStore::ReadResult read = platform::DocumentStore::readJson(path, platform::store_limits::tutorialProgress, &isProgressMap);
  // Every state other than Ok becomes nullopt, so callers cannot tell a missing file from a
  // rejected one.
  if (read.state != platform::DocumentStore::ReadState::Ok) return std::nullopt;
  return read.document.object();
}

}  // namespace tutorial_progress_detail

TutorialProgressStore &TutorialProgressStore::shared() {
  auto &slot = tutorial_progress_detail::sharedSlot();
  if (!slot) slot = std::make_unique<TutorialProgressStore>();
  return *slot;
}

// This destroys the store, so a reference obtained from shared() earlier must not be used
// afterwards.
void TutorialProgressStore::resetSharedForTesting() { tutorial_progress_detail::sharedSlot().reset(); }

TutorialProgressStore::TutorialProgressStore(std::optional<QString> filePath)
    : filePath_(filePath ? *filePath : platform::Paths::documentPath(QLatin1String(kFileName))) {}

bool TutorialProgressStore::isFinished(const QString &lessonId, const QString &progressKey) const {
  const std::optional<QJsonObject> map = tutorial_progress_detail::readMap(filePath_);
  if (!map) return false;
  // Entries that are not strings are kept in the file but never match.
  return map->value(progressKey).toArray().contains(QJsonValue(lessonId));
}

void TutorialProgressStore::markFinished(const QString &lessonId, const QString &progressKey) {
  QJsonObject map = tutorial_progress_detail::readMap(filePath_).value_or(QJsonObject{});
  // An unknown key yields an empty array, so an account's first lesson needs no special case.
  QJsonArray lessons = map.value(progressKey).toArray();
  // A lesson that is already listed returns before the write, which leaves the file untouched and
  // the order unchanged.
  if (lessons.contains(QJsonValue(lessonId))) return;
  lessons.append(lessonId);
  // toArray() gave a separate value, so the extended array has to be put back into the map.
  map.insert(progressKey, lessons);
  if (!platform::DocumentStore::writeJson(filePath_, QJsonDocument(map))) {
    platform::logError(QStringLiteral("Tutorial progress: could not write %1").arg(filePath_));
  }
}

}  // namespace vantry
