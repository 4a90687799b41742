/*
 * Computes blob ids from memory or from disk, and checks media by its leading bytes. Both id
 * functions hash the same header followed by the content, so equal bytes give equal ids whichever
 * is used. The media check looks for an error body first, because that explains the failure better
 * than a missing signature would.
 */
#include "GitBlob.h"

#include "platform/core/Hash.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace shingles {

QString GitBlob::sha(const QByteArray &data) {
  // Five bytes "hello" are hashed as "blob 5", a zero byte, then "hello". The zero is appended as
  // a char, since an empty C string would add nothing.
  QByteArray bytes = "blob " + QByteArray::number(data.size());
  bytes.append('\0');
  bytes.append(data);
  return platform::Hash::sha1Hex(bytes);
}

std::optional<QString> GitBlob::fileSha(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha1);
  // The length must be hashed ahead of the content, so it comes from the file size rather than
  // from counting what was read.
  QByteArray header = "blob " + QByteArray::number(file.size());
  header.append('\0');
  hash.addData(header);
  if (!hash.addData(&file)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

bool MediaIntegrity::looksLikeServerError(const QByteArray &data) {
  // Only small inputs are parsed: a large video costs a length test.
  if (data.isEmpty() || data.size() > 2047) return false;
  const QJsonDocument doc = QJsonDocument::fromJson(data);
  if (!doc.isObject()) return false;
  const QJsonObject o = doc.object();
  // A "message" alone is not enough, since ordinary JSON may have one; a second telltale key is
  // required.
  return o.value(QStringLiteral("message")).isString() &&
         (o.contains(QStringLiteral("status")) || o.contains(QStringLiteral("documentation_url")));
}

std::optional<QString> MediaIntegrity::problem(const QByteArray &data, const QString &filename) {
  if (looksLikeServerError(data))
    return QStringLiteral("contains a server error response instead of media (upload corruption)");
  // Taking the last path part first keeps a dot in a folder name from counting: "v1.2/clip" has no
  // extension.
  const QString last = filename.section(u'/', -1);
  const qsizetype dot = last.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : last.mid(dot + 1).toLower();
  const auto startsWith = [&](const QByteArray &magic) { return data.startsWith(magic); };
  if (ext == u"m4a" || ext == u"mp4" || ext == u"m4v" || ext == u"mov") {
    // These containers open with a four-byte box size, so the type "ftyp" sits at offset 4.
    if (data.size() >= 8 && data.mid(4, 4) == "ftyp") return std::nullopt;
    return QStringLiteral("isn't a valid ") + ext + QStringLiteral(" file (missing ftyp header)");
  }
  if (ext == u"jpg" || ext == u"jpeg")
    return startsWith(QByteArray("\xFF\xD8\xFF", 3)) ? std::nullopt : std::optional(QStringLiteral("isn't a valid JPEG"));
  if (ext == u"png")
    return startsWith(QByteArray("\x89PNG", 4)) ? std::nullopt : std::optional(QStringLiteral("isn't a valid PNG"));
  if (ext == u"wav") return startsWith("RIFF") ? std::nullopt : std::optional(QStringLiteral("isn't a valid WAV"));
  // Other extensions have no signature test and pass once the error-body check is done.
  return std::nullopt;
}

}  // namespace shingles
