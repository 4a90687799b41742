// What describes a downloadable model: its catalogue record and the manifest
// of one version's files, as the product's web service sends them.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace vantry {

struct CatalogModel {
  QString id;  // also the name of the model's folder
  QString name;
  QString params;
  QString license;
  QString modelVersion;
  qint64 totalBytes = 0;
  bool published = false;
  std::optional<QString> note;

  // Every key but "note" is required.
  static std::optional<CatalogModel> fromJson(const QJsonObject &o);
  QJsonObject toJson() const;
  bool operator==(const CatalogModel &) const = default;
};

// The catalogue body {"models": [...]}. None when any entry fails to decode;
// entries whose id cannot name a folder are skipped (and logged).
std::optional<std::vector<CatalogModel>> decodeModelCatalogResponse(const QByteArray &body);

struct ModelManifest {
  struct File {
    QString name;  // also the file's name in the model folder
    QUrl url;
    qint64 bytes = 0;
    QString sha256;  // 64 hex digits, compared without regard to case
    bool operator==(const File &) const = default;
  };
  std::vector<File> files;
  QString modelVersion;

  // None when a key is missing or mistyped, a name is not one plain file
  // name, an address is not http(s), a size is negative, or a name repeats.
  static std::optional<ModelManifest> fromJson(const QByteArray &body);
  qint64 totalBytes() const;
  bool operator==(const ModelManifest &) const = default;
};

// One plain path component: not empty, no "/" or NUL, not "." or "..", no
// leading "." (so no hidden or parent entries): safe as a folder or file name.
bool isPlainPathComponent(const QString &name);

}  // namespace vantry
