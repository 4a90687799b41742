/*
 * Turns catalogue and manifest JSON into typed records, checking each field before a record is
 * built. The small readers return nullopt for a missing or wrongly typed field, and the fromJson
 * functions pass that on as a refusal of the whole record. The two decoders differ in strictness:
 * the catalogue drops an entry whose id is unusable or repeated, while a manifest with one bad
 * file is refused entirely.
 */
#include "ModelCatalog.h"

#include "platform/core/Log.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <set>

namespace vantry {
namespace model_catalog_detail {

std::optional<QString> str(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // An empty string is accepted; only a missing key or another JSON type gives nullopt.
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// A whole number within 64 bits.
std::optional<qint64> int64(const QJsonObject &o, const char *key) {
  const QJsonValue v = o.value(QLatin1String(key));
  // Numbers in quotes are not converted: "12" as a JSON string is refused.
  if (!v.isDouble()) return std::nullopt;
  const double d = v.toDouble();
  if (d != double(qint64(d)) || d > 9.0e18 || d < -9.0e18) return std::nullopt;
  return qint64(d);
}

bool isHexDigest(const QString &s) {
  // A SHA-256 digest is 32 bytes, written as two hex characters each.
  if (s.size() != 64) return false;
  for (const QChar c : s)
    if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return false;
  return true;
}

}  // namespace model_catalog_detail

bool isPlainPathComponent(const QString &name) {
  // Refusing a leading dot rules out "." and ".." as well as hidden names, and refusing "/" keeps
  // the name to a single path level. Dots further on are fine, as in "model-2.5".
  return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && !name.startsWith(u'.');
}

std::optional<CatalogModel> CatalogModel::fromJson(const QJsonObject &o) {
  namespace d = model_catalog_detail;
  const auto id = d::str(o, "id"), name = d::str(o, "name"), params = d::str(o, "params"),
             license = d::str(o, "license"), version = d::str(o, "modelVersion");
  const auto total = d::int64(o, "totalBytes");
  const QJsonValue published = o.value(QLatin1String("published"));
  if (!id || !name || !params || !license || !version || !total || !published.isBool()) return std::nullopt;
  CatalogModel m{*id, *name, *params, *license, *version, *total, published.toBool(), std::nullopt};
  const QJsonValue note = o.value(QLatin1String("note"));
  // The note is the one optional field: absent or null means no note, but another type, such as a
  // number, refuses the record.
  if (note.isString()) m.note = note.toString();
  else if (!note.isUndefined() && !note.isNull()) return std::nullopt;
  return m;
}

QJsonObject CatalogModel::toJson() const {
  QJsonObject o{{QStringLiteral("id"), id},
                {QStringLiteral("name"), name},
                {QStringLiteral("params"), params},
                {QStringLiteral("license"), license},
                {QStringLiteral("modelVersion"), modelVersion},
                {QStringLiteral("totalBytes"), double(totalBytes)},
                {QStringLiteral("published"), published}};
  // Left out when unset, which fromJson() reads back as no note.
  if (note) o.insert(QStringLiteral("note"), *note);
  return o;
}

std::optional<std::vector<CatalogModel>> decodeModelCatalogResponse(const QByteArray &body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonValue models = doc.object().value(QLatin1String("models"));
  if (!models.isArray()) return std::nullopt;
  std::vector<CatalogModel> out;
  std::set<QString> seen;
  for (const QJsonValue &v : models.toArray()) {
    std::optional<CatalogModel> m = CatalogModel::fromJson(v.toObject());
    // A malformed entry refuses the whole response, unlike the id check below, which drops just
    // that entry. An empty "models" array is valid and gives an empty list, not nullopt.
    if (!v.isObject() || !m) return std::nullopt;
    // The id becomes a folder name: only a plain one, and one entry per id.
    if (!isPlainPathComponent(m->id) || !seen.insert(m->id).second) {
      platform::logWarning(QStringLiteral("model catalogue: skipped an entry whose id cannot name a model folder"));
      continue;
    }
    out.push_back(std::move(*m));
  }
  return out;
}

std::optional<ModelManifest> ModelManifest::fromJson(const QByteArray &body) {
  namespace d = model_catalog_detail;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject root = doc.object();
  const auto version = d::str(root, "modelVersion");
  const QJsonValue files = root.value(QLatin1String("files"));
  if (!version || !files.isArray()) return std::nullopt;
  ModelManifest manifest{{}, *version};
  std::set<QString> names;
  for (const QJsonValue &v : files.toArray()) {
    const QJsonObject f = v.toObject();
    const auto name = d::str(f, "name"), url = d::str(f, "url"), sha = d::str(f, "sha256");
    const auto bytes = d::int64(f, "bytes");
    // Zero bytes is allowed, so an empty file can be listed; a negative size is not.
    if (!v.isObject() || !name || !url || !sha || !bytes || *bytes < 0) return std::nullopt;
    // Strict mode makes a malformed address invalid, where Qt's default tolerant mode would try to
    // correct it.
    const QUrl address(*url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    // A model is usable only with its full set of files, so nothing is skipped here. Names must be
    // unique because two files cannot share one name in a folder, and a "file:" address fails the
    // scheme test.
    if (!isPlainPathComponent(*name) || !names.insert(*name).second || !address.isValid() ||
        address.host().isEmpty() || (scheme != u"http" && scheme != u"https") || !d::isHexDigest(*sha))
      return std::nullopt;
    manifest.files.push_back({*name, address, *bytes, *sha});
  }
  // An empty "files" array also gets here and yields a manifest whose totalBytes() is 0.
  return manifest;
}

qint64 ModelManifest::totalBytes() const {
  qint64 total = 0;
  for (const File &f : files) total += f.bytes;
  return total;
}

}  // namespace vantry
