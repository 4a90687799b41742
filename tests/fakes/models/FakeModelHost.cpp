/*
 * Answers HTTP requests from three in-memory tables: one catalogue answer, manifests by model id
 * and files by path. A test fills them through the setters and addFile; each request then goes
 * through route, which hands registered file paths to serveFile. Serving changes state, because a
 * cut answer uses up one of the file's cuts. manifest reads the registered files, so they have to
 * be added first.
 */
#include "FakeModelHost.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>

namespace fake {

// The handler reads members that are constructed after the base class, so it must not run before
// this constructor has finished.
FakeModelHost::FakeModelHost()
    : FakeHttpServer([this](const RecordedRequest &request) { return route(request); }) {}

QByteArray FakeModelHost::generated(qint64 size, quint32 seed) {
  QByteArray out(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  const qint64 words = size / 4;
  // Fills whole 32-bit words and leaves the tail to the loop: size 10 gives 2 words, then bytes 8
  // and 9 one by one.
  generator.fillRange(reinterpret_cast<quint32 *>(out.data()), words);
  for (qint64 i = words * 4; i < size; ++i) out[i] = char(generator.bounded(256));
  return out;
}

FakeModelHost::File &FakeModelHost::addFile(const QString &path, QByteArray data) {
  File f;
  // Hashed before data is moved away. The quotes are part of the tag, so an If-Range value must
  // carry them to match.
  f.etag = '"' + QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(16) + '"';
  f.data = std::move(data);
  files_[path] = std::move(f);
  return files_[path];
}

QJsonObject FakeModelHost::manifest(const QString &version, const std::vector<ManifestEntry> &entries) const {
  QJsonArray files;
  for (const ManifestEntry &e : entries) {
    // at throws for a path that was not added.
    const QByteArray &data = files_.at(e.path).data;
    files.append(QJsonObject{
        {QStringLiteral("name"), e.name},
        {QStringLiteral("url"), fileURL(e.path)},
        {QStringLiteral("bytes"), double(e.bytes.value_or(data.size()))},
        {QStringLiteral("sha256"),
         e.sha256.value_or(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex()))}});
  }
  return {{QStringLiteral("modelVersion"), version}, {QStringLiteral("files"), files}};
}

std::vector<RecordedRequest> FakeModelHost::fileRequests(const QString &path) const {
  std::vector<RecordedRequest> out;
  for (const RecordedRequest &r : requests())
    if (r.path == path) out.push_back(r);
  return out;
}

Answer FakeModelHost::route(const RecordedRequest &request) {
  if (request.method != "GET") return Answer::text(405, "method not allowed");
  if (request.path == QLatin1String("/api/models")) return catalog_ ? *catalog_ : Answer::text(404, "not found");
  if (request.path == QLatin1String("/api/model-manifest")) {
    // A request without the parameter looks up the empty id.
    const auto it = manifests_.find(request.queryValue(QStringLiteral("model")).value_or(QString()));
    return it == manifests_.end() ? Answer::text(404, "no such model") : it->second;
  }
  const auto it = files_.find(request.path);
  if (it == files_.end()) return Answer::text(404, "not found");
  return serveFile(it->second, request);
}

Answer FakeModelHost::serveFile(File &file, const RecordedRequest &request) {
  Answer a;
  a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
  a.headers.append(qMakePair(QByteArray("ETag"), file.etag));
  a.chunkDelayMs = file.chunkDelayMs;
  a.chunkBytes = file.chunkBytes;
  // Counted down in the stored file, so with cuts = 2 the third answer is whole again.
  if (file.cuts > 0) {
    --file.cuts;
    a.cutAfter = file.cutAfter;
  }
  const QByteArray range = request.header("range");
  const QByteArray ifRange = request.header("if-range");
  qint64 from = 0;
  // Only the open form "bytes=N-" is honoured. A closed range or a stale If-Range gets the whole
  // file.
  if (!file.ignoreRanges && range.startsWith("bytes=") && range.endsWith('-') &&
      (ifRange.isEmpty() || ifRange == file.etag)) {
    bool ok = false;
    // "bytes=100-" is 10 characters long, so the 3 after the prefix are read.
    from = range.mid(6, range.size() - 7).toLongLong(&ok);
    if (!ok || from < 0) from = 0;
    if (from >= file.data.size() && !file.data.isEmpty()) {
      a.status = 416;
      a.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(file.data.size())));
      return a;
    }
  }
  if (from > 0) {
    a.status = 206;
    a.headers.append(qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(from) + '-' +
                                           QByteArray::number(file.data.size() - 1) + '/' +
                                           QByteArray::number(file.data.size())));
  }
  a.body = file.data.mid(from);
  return a;
}

}  // namespace fake
