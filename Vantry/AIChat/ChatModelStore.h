// The one list of chat models the user can pick from (one entry per catalogue
// id, each with its own download manager and state) and the chosen id.
// Main thread only.
#pragma once

#include "AIChat/ModelCatalog.h"
#include "AIChat/ModelDownloadManager.h"
#include "AIChat/ModelDownloadState.h"
#include "platform/core/Observable.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace QCoro {
template <typename T>
class Task;
}

namespace vantry {

class DownloadableModel : public platform::ObservableObject {
 public:
  explicit DownloadableModel(CatalogModel info);

  platform::Published<CatalogModel> info;
  const QString infoID;
  const std::shared_ptr<ModelDownloadState> downloadState;
  const std::unique_ptr<ModelDownloadManager> manager;
  platform::Published<bool> installed{this, false};

  // Downloads the files when the entry is published, then checks them.
  QCoro::Task<void> download();
  QString statusText() const;
  QString detailText(const std::function<QString(qint64)> &byteFormatter) const;

  // "com.vantry.modeldownload.chat." and the id with its dots as hyphens.
  static QString backgroundSessionIdentifier(const QString &modelID);
};

class ChatModelStore : public platform::ObservableObject {
 public:
  static constexpr const char *kSelectedModelKey = "offlineChat.selectedModelID";

  static ChatModelStore &shared();
  static void resetSharedForTesting();

  platform::Published<std::vector<std::shared_ptr<DownloadableModel>>> models{this};
  platform::Published<QString> selectedModelID{this};
  platform::Published<std::map<QString, std::shared_ptr<DownloadableModel>>> cache{this};

  // The catalogue (the service's or the built-in one), then every entry's installed check.
  QCoro::Task<void> refresh();
  std::shared_ptr<DownloadableModel> entry(const CatalogModel &record);

  // The chosen model: the entry with the selected id, else the first entry.
  QString selectedModelName() const;
  QString selectedModelDirectory() const;

 private:
  ChatModelStore();
  std::shared_ptr<DownloadableModel> pickedModel() const;
};

// Byte sizes as the model sheet shows them: megabytes or gigabytes, decimal units.
QString modelByteCountText(qint64 bytes);

}  // namespace vantry
