/*
 * Builds the failure values of a model download and turns each one into the sentence shown to the
 * user. The factories fill in just the fields their kind needs, and localizedDescription reads
 * those same fields back.
 */
#include "ModelDownloadError.h"

namespace vantry {

ModelDownloadError ModelDownloadError::unreachable(platform::Error underlying) {
  ModelDownloadError e;
  e.kind = Kind::manifestUnreachable;
  e.underlying = std::move(underlying);
  return e;
}

ModelDownloadError ModelDownloadError::checksum(const QString &name, const QString &expected, const QString &actual) {
  return {Kind::checksumMismatch, name, expected, actual, 0, 0, {}};
}

ModelDownloadError ModelDownloadError::size(const QString &name, qint64 expected, qint64 actual) {
  return {Kind::sizeMismatch, name, {}, {}, expected, actual, {}};
}

QString ModelDownloadError::localizedDescription() const {
  switch (kind) {
    case Kind::manifestUnreachable:
      return QStringLiteral("Could not load the model manifest: ") + underlying.localizedDescription();
    case Kind::fileMissingAfterDownload: return name + QStringLiteral(" was not found on disk after downloading.");
    case Kind::checksumMismatch:
      // left(12) shortens both 64-digit digests for display; a shorter string is shown whole.
      return name + QStringLiteral(" failed SHA-256 verification (expected ") + expected.left(12) +
             QStringLiteral("…, got ") + actual.left(12) + QStringLiteral("…).");
    case Kind::sizeMismatch:
      // The numbers go into the literal before the name is joined on, so a "%1" inside a file name
      // stays as it is.
      return name + QStringLiteral(" was %1 bytes, expected %2.").arg(actualBytes).arg(expectedBytes);
    case Kind::manifestInvalid: return QStringLiteral("The model manifest was malformed.");
  }
  return {};
}

}  // namespace vantry
