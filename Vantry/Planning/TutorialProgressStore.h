// Which tutorial lessons each account has finished: one Documents file,
// progress key (user id or "anon") → lesson ids in the order they were marked.
//
// Contract: the caller runs each call synchronously on queue() (the tutorial
// controller does). Every call reads the file anew; nothing is kept in memory.
// A file that is not a map of string lists reads as empty and is moved aside
// before anything new is written, so other accounts' progress is never lost.
#pragma once

#include "platform/core/SerialQueue.h"

#include <QString>

#include <optional>

namespace vantry {

class TutorialProgressStore {
 public:
  static constexpr const char *kFileName = "tutorial_progress.json";

  static TutorialProgressStore &shared();
  // Tests: the next shared() is a fresh store at the default file.
  static void resetSharedForTesting();

  // Without a path: "tutorial_progress.json" in the Documents folder.
  explicit TutorialProgressStore(std::optional<QString> filePath = std::nullopt);

  const QString &filePath() const { return filePath_; }
  platform::SerialQueue &queue() { return queue_; }

  bool isFinished(const QString &lessonId, const QString &progressKey) const;
  void markFinished(const QString &lessonId, const QString &progressKey);

 private:
  QString filePath_;
  platform::SerialQueue queue_{QStringLiteral("TutorialProgressStore")};
};

}  // namespace vantry
