// The one-time import of an older storage layout: an old fixed-name state
// file, or cached folder listings plus an outbox of pending operations,
// turned into the current state file. Silent; whatever it cannot use is skipped.
#pragma once

#include "ShinglesKit/core/SyncState.h"

#include <QJsonObject>

namespace shingles::SyncMigration {

struct LegacyOp {
  enum class Kind { create, update, verdict, move, cleanup };
  Kind kind = Kind::create;
  Shingle shingle;  // create, update, verdict
  QString id;       // move, cleanup
  ShingleFolder folder{};       // create, update, cleanup
  ShingleFolder source{};       // verdict; move: from
  ShingleFolder destination{};  // verdict; move: to
};

struct LegacyEntry {
  QString id;
  LegacyOp operation;
  QStringList mediaFilenames;
  platform::Date queuedAt;
  qint64 attempts = 0;
};

// "Invalid number of keys found, expected one." when the operation object
// does not name exactly one case.
platform::Result<LegacyEntry> decodeEntry(const QJsonObject &o);

// Does nothing when the state file exists. `documentsDirectory` empty: the
// Documents folder. Legacy folders are removed only once the new state file
// has been written.
void migrateIfNeeded(const SyncStateStore &store, const QString &mediaRoot, const QString &documentsDirectory = {});
void moveLegacyMedia(const LegacyEntry &entry, const QString &itemId, const QString &outbox, const QString &mediaRoot);

}  // namespace shingles::SyncMigration
