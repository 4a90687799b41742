// File helpers every JSON store uses: bounded reads, atomic writes, and the
// unreadable-file policy. A file that cannot be decoded, or is larger than its
// store's limit (StoreLimits.h), is moved aside as "<name>.unreadable-<time>"
// and logged before anything new is written, so a bad file is never silently
// overwritten with an empty one. A store path that is a symbolic link is never
// written through.
#pragma once

#include "StoreLimits.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform::DocumentStore {

enum class ReadState { Missing, Ok, Unreadable };

struct ReadResult {
  ReadState state = ReadState::Missing;
  QJsonDocument document;  // set when Ok
};

// What the person should hear about: a store set aside, or a write refused.
struct Notice {
  enum class Kind { setAside, writeRefused };
  Kind kind = Kind::setAside;
  QString storeName;  // the store's name from its limit; empty for a refused write
  QString path;
  QString asidePath;  // setAside: where the file is now
  QString reason;     // "could not be decoded", "is larger than 8 MB", "is a symbolic link"
};
// Receives notices on whichever thread found them. Notices found before a
// handler is installed are kept (the first few) and handed to it at once.
// Set aside only for stores the person cares about; a refused write always.
void setNoticeHandler(std::function<void(const Notice &)> handler);

// Moves the file to "<path>.unreadable-<yyyyMMdd-HHmmss>" and logs it; returns the new path.
QString moveAside(const QString &path, const StoreLimit &store,
                  const QString &reason = QStringLiteral("could not be decoded"));

// Reads a JSON file. A file that is not JSON, not a regular file, or larger
// than the store's limit is moved aside and reported as Unreadable (the caller
// starts empty); a missing file is Missing.
ReadResult readJson(const QString &path, const StoreLimit &store);
// As readJson, but the caller decides whether the parsed document is usable:
// when `accept` returns false the file is moved aside too.
template <class Accept>
ReadResult readJson(const QString &path, const StoreLimit &store, Accept accept) {
  ReadResult r = readJson(path, store);
  if (r.state == ReadState::Ok && !accept(r.document)) {
    moveAside(path, store);
    r = {ReadState::Unreadable, {}};
  }
  return r;
}

// The file's bytes; none when it is missing or cannot be opened. A file larger
// than the store's limit, or not a regular file, is moved aside (none).
std::optional<QByteArray> readBytes(const QString &path, const StoreLimit &store);
// The same file read a piece at a time, so a large store is never one array
// in memory: openBytes() checks and sets aside as readBytes() does, and a
// file that grows past the limit while it is read fails its next piece.
class PieceReader {
 public:
  PieceReader(PieceReader &&other) noexcept;
  PieceReader &operator=(PieceReader &&) = delete;
  ~PieceReader();
  // Up to `room` bytes at `into`: how many, 0 at the end, -1 when it fails.
  qint64 read(char *into, qint64 room);

 private:
  friend std::optional<PieceReader> openBytes(const QString &path, const StoreLimit &store);
  PieceReader() = default;
  int fd_ = -1;
  qint64 left_ = 0;  // bytes the limit still allows
  QString path_;
  StoreLimit store_{};
};
std::optional<PieceReader> openBytes(const QString &path, const StoreLimit &store);
// A file that belongs to another program (a key file, a checkout), read at
// most `maxBytes` and never moved aside: a FIFO or device never blocks and is
// not read; with `followLinks` false, a link at the path is not followed.
struct OutsideRead {
  enum class State { ok, missing, cannotOpen, notAFile, oversized } state = State::missing;
  QByteArray bytes;  // when ok
  bool ok() const { return state == State::ok; }
};
OutsideRead readOutsideFile(const QString &path, qint64 maxBytes, bool followLinks = true);
// Writes through a temporary file in the same folder and a rename over the
// path; missing folders are created 0700, a new file is 0600 (an existing
// one keeps its mode). A path that is a symbolic link is refused.
bool writeAtomically(const QString &path, const QByteArray &bytes);
// The same with the bytes handed to `write` piece by piece as `produce` makes
// them, so a large store is never one array in memory; `write` is false once
// a write failed (`produce` may stop then), and so is the whole.
using Write = std::function<bool(QByteArrayView)>;
bool writeAtomically(const QString &path, const std::function<void(const Write &)> &produce);
bool writeJson(const QString &path, const QJsonDocument &doc);

// At start, over folders that hold only this app's files: removes the
// temporary files a killed write left ("<name>.XXXXXX" that no live writer
// holds) and brings folders to 0700 and files to 0600 (executables 0700).
// Symbolic links are neither followed nor changed.
void tidyFolders(const QStringList &roots);

}  // namespace platform::DocumentStore
