// The product's web service and a model file host in one server:
// GET /api/models (the catalogue), GET /api/model-manifest (with or without
// ?model=), and files under any registered path (/api/model/<id>/<file> or a
// storage-base path). Files carry an ETag and answer ranges (206) when
// If-Range still matches; a test can cut a body after N bytes, slow it down,
// or make the host ignore ranges.
#pragma once

#include "FakeHttpServer.h"

#include <map>

namespace fake {

class FakeModelHost : public FakeHttpServer {
 public:
  struct File {
    QByteArray data;
    QByteArray etag;
    bool ignoreRanges = false;  // always a plain 200 with the whole file
    qint64 cutAfter = -1;       // the next `cuts` answers close after this many body bytes
    int cuts = 0;
    int chunkDelayMs = 0;       // slowed body: chunks this far apart
    qint64 chunkBytes = 64 * 1024;
  };
  struct ManifestEntry {
    QString name;
    QString path;                 // a path registered with addFile
    std::optional<qint64> bytes;  // else the served size
    std::optional<QString> sha256;  // else the served digest
  };

  FakeModelHost();

  // The body of /api/models; unset answers 404.
  void setCatalog(const QJsonObject &body) { catalog_ = Answer::json(200, body); }
  void setCatalogAnswer(Answer answer) { catalog_ = std::move(answer); }
  // The manifest for ?model=<id>; an empty id is the one without a query.
  void setManifest(const QString &modelID, const QJsonObject &body) { manifests_[modelID] = Answer::json(200, body); }
  void setManifestAnswer(const QString &modelID, Answer answer) { manifests_[modelID] = std::move(answer); }

  File &addFile(const QString &path, QByteArray data);
  File &file(const QString &path) { return files_.at(path); }
  // {"modelVersion", "files": [{name, url, bytes, sha256}]} over served files.
  QJsonObject manifest(const QString &version, const std::vector<ManifestEntry> &entries) const;
  QString fileURL(const QString &path) const { return url() + path; }

  std::vector<RecordedRequest> fileRequests(const QString &path) const;

  // Reproducible bytes of the given size.
  static QByteArray generated(qint64 size, quint32 seed);

 private:
  Answer route(const RecordedRequest &request);
  Answer serveFile(File &file, const RecordedRequest &request);
  std::optional<Answer> catalog_;
  std::map<QString, Answer> manifests_;
  std::map<QString, File> files_;
};

}  // namespace fake
