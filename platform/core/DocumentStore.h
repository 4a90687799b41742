// File helpers every JSON store uses: atomic writes, and the unreadable-file
// policy. A file that cannot be decoded is moved aside as
// "<name>.unreadable-<time>" and logged before anything new is written, so a
// bad file is never silently overwritten with an empty one.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <optional>

namespace platform::DocumentStore {

enum class ReadState { Missing, Ok, Unreadable };

struct ReadResult {
  ReadState state = ReadState::Missing;
  QJsonDocument document;  // set when Ok
};

// Moves the file to "<path>.unreadable-<yyyyMMdd-HHmmss>" and logs it; returns the new path.
QString moveAside(const QString &path);

// Reads a JSON file. A file that is not JSON is moved aside and reported as
// Unreadable (the caller starts empty); a missing file is Missing.
ReadResult readJson(const QString &path);
// As readJson, but the caller decides whether the parsed document is usable:
// when `accept` returns false the file is moved aside too.
template <class Accept>
ReadResult readJson(const QString &path, Accept accept) {
  ReadResult r = readJson(path);
  if (r.state == ReadState::Ok && !accept(r.document)) {
    moveAside(path);
    r = {ReadState::Unreadable, {}};
  }
  return r;
}

std::optional<QByteArray> readBytes(const QString &path);
// Writes through a temporary file and a rename; parent folders are created.
bool writeAtomically(const QString &path, const QByteArray &bytes);
bool writeJson(const QString &path, const QJsonDocument &doc);

}  // namespace platform::DocumentStore
