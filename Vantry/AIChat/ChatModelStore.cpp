/*
 * Keeps one lasting entry per model id while the catalogue changes around it. The store starts
 * from the built-in catalogue and the saved choice; refresh() then puts the fetched records
 * through entry(), repairs a choice that is no longer listed and asks each listed manager whether
 * its model is installed. An entry and its manager share one ModelDownloadState, from which the
 * row texts are built, so download() hands no result to its caller.
 */
#include "ChatModelStore.h"

#include "platform/core/Async.h"
#include "platform/core/UserDefaults.h"

#include <QCoroTask>

#include <cmath>

namespace vantry {
namespace chat_model_store_detail {

std::unique_ptr<ChatModelStore> &instance() {
  static std::unique_ptr<ChatModelStore> store;
  return store;
}

// A number with at most `digits` decimals, trailing zeros dropped.
QString decimal(double value, int digits) {
  QString text = QString::number(value, 'f', digits);
  // Without a decimal point the zeros belong to the number: "120" must stay "120", while "4.0"
  // becomes "4".
  if (text.contains(u'.')) {
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
  }
  return text;
}

}  // namespace chat_model_store_detail

QString modelByteCountText(qint64 bytes) {
  namespace d = chat_model_store_detail;
  if (bytes == 0) return QStringLiteral("Zero KB");
  const double mb = double(bytes) / 1e6;
  // The limit is 999.5 because larger values would round to "1000 MB". So 45,600,000 bytes give
  // "45.6 MB", 734,000,000 give "734 MB" and 1,250,000,000 give "1.25 GB".
  if (std::fabs(mb) < 999.5) return d::decimal(mb, mb < 100 ? 1 : 0) + QStringLiteral(" MB");
  return d::decimal(double(bytes) / 1e9, 2) + QStringLiteral(" GB");
}

// The manager gets the same downloadState object that the entry reads, so downloadState must stay
// declared before manager in the class: members are initialised in that order.
DownloadableModel::DownloadableModel(CatalogModel record)
    : info(this, record),
      infoID(record.id),
      downloadState(std::make_shared<ModelDownloadState>()),
      manager(std::make_unique<ModelDownloadManager>(record.id, std::nullopt, backgroundSessionIdentifier(record.id),
                                                     downloadState)) {}

QString DownloadableModel::backgroundSessionIdentifier(const QString &modelID) {
  return QStringLiteral("com.vantry.modeldownload.chat.") + QString(modelID).replace(u'.', u'-');
}

QCoro::Task<void> DownloadableModel::download() {
  if (!info().published) co_return;
  // A failure is already in the state, where the row shows it.
  const platform::Result<void> started = co_await manager->start();
  (void)started;
  // Asked after a failed start as well, so the flag follows what the manager finds and not how
  // this download ended.
  const bool isInstalled = co_await manager->isInstalled();
  installed.setIfChanged(isInstalled);
}

QString DownloadableModel::statusText() const {
  using Kind = ModelDownloadState::Phase::Kind;
  const ModelDownloadState::Phase &phase = downloadState->phase();
  switch (phase.kind) {
    case Kind::idle:
      if (!info().published) return QStringLiteral("Unavailable");
      return installed() ? QStringLiteral("Ready") : QStringLiteral("Not downloaded");
    case Kind::downloading:
      // Truncated, not rounded: a fraction of 0.999 shows 99%, and 100% appears only once the
      // fraction reaches 1.
      return QStringLiteral("Downloading %1%").arg(int(std::trunc(downloadState->fraction() * 100)));
    case Kind::verifying: return QStringLiteral("Verifying…");
    case Kind::ready:
      if (downloadState->modelVersion()) return QStringLiteral("Ready · ") + *downloadState->modelVersion();
      return QStringLiteral("Ready");
    case Kind::failed: return QStringLiteral("Failed: ") + phase.message;
  }
  return {};
}

QString DownloadableModel::detailText(const std::function<QString(qint64)> &byteFormatter) const {
  const QString size = byteFormatter(info().totalBytes);
  if (downloadState->phase().isTransferring())
    return statusText() + QStringLiteral(" · ") + byteFormatter(downloadState->downloadedBytes()) +
           QStringLiteral(" of ") + size;
  return info().params + QStringLiteral(" · ") + size + QStringLiteral(" · ") + statusText();
}

ChatModelStore &ChatModelStore::shared() {
  auto &s = chat_model_store_detail::instance();
  if (!s) s.reset(new ChatModelStore());
  return *s;
}

// Destroys the store, so a reference obtained from shared() earlier dangles; the next shared()
// call builds a new one from the user defaults.
void ChatModelStore::resetSharedForTesting() { chat_model_store_detail::instance().reset(); }

ChatModelStore::ChatModelStore() {
  selectedModelID.set(platform::UserDefaults::standard()
                          .string(QString::fromLatin1(kSelectedModelKey))
                          .value_or(QString::fromLatin1(ModelDownloadManager::kDefaultModelID)));
  std::vector<std::shared_ptr<DownloadableModel>> list;
  for (const CatalogModel &record : ModelDownloadManager::fallbackCatalog()) list.push_back(entry(record));
  models.set(std::move(list));
}

// Returns the existing object for a known id and updates only its info, so a running download and
// its state survive a catalogue refresh. Entries are not removed from the cache here: a model that
// leaves the catalogue and returns gets its old object back.
std::shared_ptr<DownloadableModel> ChatModelStore::entry(const CatalogModel &record) {
  const auto it = cache().find(record.id);
  if (it != cache().end()) {
    it->second->info.setIfChanged(record);
    return it->second;
  }
  auto made = std::make_shared<DownloadableModel>(record);
  cache.mutate([&](auto &map) { map[record.id] = made; });
  return made;
}

QCoro::Task<void> ChatModelStore::refresh() {
  const std::vector<CatalogModel> records = co_await ModelDownloadManager::fetchCatalog();
  std::vector<std::shared_ptr<DownloadableModel>> list;
  for (const CatalogModel &record : records) list.push_back(entry(record));
  models.setIfChanged(list);
  bool found = false;
  for (const auto &m : list) found = found || m->infoID == selectedModelID();
  // The repair is not written back: the stored choice stays the user's.
  if (!found)
    selectedModelID.setIfChanged(list.empty() ? QString::fromLatin1(ModelDownloadManager::kDefaultModelID)
                                              : list.front()->infoID);
  // The checks run one after another, after the list and choice are already set. The local list
  // holds its own shared pointers, which keep the entries alive across each wait even if models is
  // replaced meanwhile.
  for (const std::shared_ptr<DownloadableModel> &m : list) {
    const bool isInstalled = co_await m->manager->isInstalled();
    m->installed.setIfChanged(isInstalled);
  }
}

std::shared_ptr<DownloadableModel> ChatModelStore::pickedModel() const {
  const auto &list = models();
  for (const auto &m : list)
    if (m->infoID == selectedModelID()) return m;
  return list.empty() ? nullptr : list.front();
}

QString ChatModelStore::selectedModelName() const {
  const std::shared_ptr<DownloadableModel> m = pickedModel();
  return m ? m->info().name : selectedModelID();
}

QString ChatModelStore::selectedModelDirectory() const {
  const std::shared_ptr<DownloadableModel> m = pickedModel();
  // Uses the picked entry's id, not the selected one, so directory and name describe the same
  // model when the saved id is not listed. The selected id serves only when the list is empty.
  return ModelDownloadManager::modelDirectory(m ? m->infoID : selectedModelID());
}

}  // namespace vantry
