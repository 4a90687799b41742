// Why a model download failed, with the sentence a model row shows.
#pragma once

#include "platform/core/Error.h"

#include <QString>

namespace vantry {

// The factories initialise this struct by position, so field order matters: swapping expected and
// actual would still compile but report them reversed.
struct ModelDownloadError {
  enum class Kind { manifestUnreachable, fileMissingAfterDownload, checksumMismatch, sizeMismatch, manifestInvalid };
  Kind kind = Kind::manifestInvalid;
  QString name;
  QString expected, actual;                  // checksumMismatch
  qint64 expectedBytes = 0, actualBytes = 0;  // sizeMismatch
  platform::Error underlying;                // manifestUnreachable

  static constexpr const char *kDomain = "ModelDownloadError";
  static ModelDownloadError unreachable(platform::Error underlying);
  static ModelDownloadError missing(const QString &name) { return {Kind::fileMissingAfterDownload, name, {}, {}, 0, 0, {}}; }
  static ModelDownloadError checksum(const QString &name, const QString &expected, const QString &actual);
  static ModelDownloadError size(const QString &name, qint64 expected, qint64 actual);
  // Relies on the defaults, since kind starts out as manifestInvalid.
  static ModelDownloadError invalid() { return {}; }

  QString localizedDescription() const;
  // The kind's position becomes the error code, so checksumMismatch is 2; a kind inserted in the
  // middle renumbers those after it.
  platform::Error toError() const { return {QString::fromLatin1(kDomain), int(kind), localizedDescription()}; }
};

}  // namespace vantry
