// The catalogue side of the model downloads: built-in rows (from the data file
// compiled in as a resource), the fallback catalogue, the catalogue fetch and
// manifest addresses.
#include "ModelDownloadManager.h"

#include "AIChat/AIChatSettings.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"

#include <QCoroTask>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <mutex>

// Stays outside the namespace because Q_INIT_RESOURCE declares a function of its own, which inside
// vantry would not match the global one that Qt's resource compiler generates.
static void initAIChatDataResource() { Q_INIT_RESOURCE(AIChatData); }

namespace vantry {
namespace model_catalog_detail {

struct BakedTable {
  std::vector<ModelDownloadManager::BakedModel> vision, voice;
  std::vector<CatalogModel> fallback;
};

// An empty array means that load() reads the compiled-in resource.
QByteArray &tableOverride() {
  static QByteArray json;
  return json;
}

// Lenient by design of the JSON accessors: a missing or mistyped key becomes an empty string, 0 or
// false, and the row is kept.
std::vector<ModelDownloadManager::BakedModel> rows(const QJsonArray &array) {
  std::vector<ModelDownloadManager::BakedModel> out;
  for (const QJsonValue &v : array) {
    const QJsonObject o = v.toObject();
    ModelDownloadManager::BakedModel row;
    row.id = o.value(QLatin1String("id")).toString();
    row.name = o.value(QLatin1String("name")).toString();
    row.params = o.value(QLatin1String("params")).toString();
    row.license = o.value(QLatin1String("license")).toString();
    row.modelVersion = o.value(QLatin1String("modelVersion")).toString();
    row.published = o.value(QLatin1String("published")).toBool();
    row.onModelHost = o.value(QLatin1String("onModelHost")).toBool();
    if (o.value(QLatin1String("note")).isString()) row.note = o.value(QLatin1String("note")).toString();
    const QString base = o.value(QLatin1String("storageBase")).toString();
    // An empty base is stored as none, so fileURL() falls back to the web service's address.
    if (!base.isEmpty()) row.storageBase = base;
    for (const QJsonValue &f : o.value(QLatin1String("files")).toArray()) {
      const QJsonObject file = f.toObject();
      row.files.push_back({file.value(QLatin1String("name")).toString(),
                           qint64(file.value(QLatin1String("bytes")).toDouble()),
                           file.value(QLatin1String("sha256")).toString()});
    }
    // The ID is used as a folder name and in addresses, so a row whose ID is not one plain
    // component is dropped.
    if (!isPlainPathComponent(row.id)) continue;
    out.push_back(std::move(row));
  }
  return out;
}

// Parses the table from the override or the resource. Unreadable or malformed JSON yields three
// empty lists rather than an error.
BakedTable load() {
  QByteArray json = tableOverride();
  if (json.isEmpty()) {
    initAIChatDataResource();
    QFile file(QStringLiteral(":/aichat/baked-models.json"));
    if (file.open(QIODevice::ReadOnly)) json = file.readAll();
  }
  const QJsonObject root = QJsonDocument::fromJson(json).object();
  BakedTable table{rows(root.value(QLatin1String("vision")).toArray()),
                   rows(root.value(QLatin1String("voice")).toArray()),
                   {}};
  // Only vision rows enter the fallback catalogue; voice rows are reachable through their own
  // list. The total is the sum of the row's files, so 100 and 250 bytes are listed as 350.
  for (const ModelDownloadManager::BakedModel &row : table.vision) {
    qint64 total = 0;
    for (const auto &f : row.files) total += f.bytes;
    // A row whose addresses or digests are not configured is listed, not offered.
    table.fallback.push_back({row.id, row.name, row.params, row.license, row.modelVersion, total,
                              row.published && row.isComplete(), row.note});
  }
  return table;
}

std::mutex &tableMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<const BakedTable> &tableSlot() {
  static std::shared_ptr<const BakedTable> table;
  return table;
}

// Loads on first use and then hands out the same table until a test replaces it. The lock covers
// both the check and the load, so two threads cannot build it twice.
std::shared_ptr<const BakedTable> table() {
  std::lock_guard lock(tableMutex());
  if (!tableSlot()) tableSlot() = std::make_shared<const BakedTable>(load());
  return tableSlot();
}

}  // namespace model_catalog_detail

void ModelDownloadManager::setBakedTableForTesting(const QByteArray &json) {
  std::lock_guard lock(model_catalog_detail::tableMutex());
  model_catalog_detail::tableOverride() = json;
  // References handed out before stay readable: the old table is retired, not freed.
  static std::vector<std::shared_ptr<const model_catalog_detail::BakedTable>> retired;
  // Emptying the slot makes the next table() call load again, this time from the new override.
  if (model_catalog_detail::tableSlot()) retired.push_back(std::move(model_catalog_detail::tableSlot()));
  model_catalog_detail::tableSlot().reset();
}

const std::vector<ModelDownloadManager::BakedModel> &ModelDownloadManager::bakedVisionModels() {
  // The temporary pointer ends with this statement, but the reference stays valid because the
  // slot, or later the retired list, still holds the table.
  return model_catalog_detail::table()->vision;
}

const std::vector<ModelDownloadManager::BakedModel> &ModelDownloadManager::bakedVoiceModels() {
  return model_catalog_detail::table()->voice;
}

const std::vector<CatalogModel> &ModelDownloadManager::fallbackCatalog() { return model_catalog_detail::table()->fallback; }

bool ModelDownloadManager::BakedModel::isComplete() const {
  if (!onModelHost) return true;
  if (!storageBase || storageBase->isEmpty()) return false;
  // One digest that is not 64 characters long makes the whole row incomplete, as its file could
  // never pass verification.
  for (const File &f : files)
    if (f.sha256.size() != 64) return false;
  return true;
}

std::optional<QUrl> ModelDownloadManager::BakedModel::fileURL(const QString &fileName) const {
  // "/" is not among the characters left alone, so a name stays a single path segment: "a b.bin"
  // becomes "a%20b.bin", and a slash would become "%2F".
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(fileName, "!$&'()*+,;=:@"));
  QString address;
  if (storageBase && !storageBase->isEmpty()) {
    QString base = *storageBase;
    // Removes one trailing slash so that the join does not produce "//".
    if (base.endsWith(u'/')) base.chop(1);
    address = base + u'/' + encoded;
  } else {
    address = serviceURL().toString() + QStringLiteral("/api/model/") + id + u'/' + encoded;
  }
  const QUrl url(address, QUrl::StrictMode);
  // A base without a scheme and host can still parse as a relative address, hence the separate
  // host test.
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

ModelManifest ModelDownloadManager::BakedModel::manifest() const {
  ModelManifest m{{}, modelVersion};
  for (const File &f : files)
    if (const std::optional<QUrl> url = fileURL(f.name)) m.files.push_back({f.name, *url, f.bytes, f.sha256});
  return m;
}

QUrl ModelDownloadManager::serviceURL() {
  return QUrl(ai_chat_settings::address(kServiceURLKey, kDefaultServiceURL));
}

QUrl ModelDownloadManager::defaultManifestURL(const QString &modelID) {
  QUrl url = serviceURL();
  // Appends to the existing path, so a service address that has a path prefix keeps it.
  url.setPath(url.path() + QStringLiteral("/api/model-manifest"));
  if (modelID == QLatin1String(kDefaultModelID)) return url;
  QUrl withQuery = url;
  // Encoding the ID keeps characters such as "&" from splitting the query: "a&b" is sent as
  // "model=a%26b". The default model is asked for without a query.
  withQuery.setQuery(QStringLiteral("model=") + QString::fromLatin1(QUrl::toPercentEncoding(modelID)),
                     QUrl::StrictMode);
  return withQuery.isValid() ? withQuery : url;
}

std::optional<ModelManifest> ModelDownloadManager::bakedManifest(const QString &modelID) {
  // The default model has no built-in manifest here even if the table lists it, so fetchManifest()
  // asks the web service for it.
  if (modelID == QLatin1String(kDefaultModelID)) return std::nullopt;
  const auto table = model_catalog_detail::table();
  // Vision rows are searched before voice rows, and the first row with this ID decides, even when
  // it is incomplete.
  for (const auto *list : {&table->vision, &table->voice})
    for (const BakedModel &row : *list) {
      if (row.id != modelID) continue;
      // A row without files, addresses or digests is asked of the web service instead.
      if (row.files.empty() || !row.isComplete()) return std::nullopt;
      return row.manifest();
    }
  return std::nullopt;
}

QCoro::Task<std::vector<CatalogModel>> ModelDownloadManager::fetchCatalog(int timeoutMs) {
  platform::HttpRequest request;
  request.url = serviceURL();
  request.url.setPath(request.url.path() + QStringLiteral("/api/models"));
  request.timeoutMs = timeoutMs;
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  // Callers get no error from this function: a transport failure, a body that does not decode and
  // an empty list all lead to the built-in catalogue.
  if (response.isTransportError()) co_return fallbackCatalog();
  std::optional<std::vector<CatalogModel>> models = decodeModelCatalogResponse(response.body);
  if (!models || models->empty()) co_return fallbackCatalog();
  co_return std::move(*models);
}

}  // namespace vantry
