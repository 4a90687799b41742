// Brings one model's files into its folder: fetches the manifest, downloads
// what is missing or damaged into "<name>.part" files (resumed with ranges
// after a pause or a quit), checks size and SHA-256 off the main thread and
// publishes progress through a ModelDownloadState. Works on the main thread;
// file reading and hashing run on the manager's own queue. The catalogue side
// (built-in rows, catalogue fetch, manifest addresses) lives here as statics.
#pragma once

#include "AIChat/ModelCatalog.h"
#include "AIChat/ModelDownloadState.h"
#include "platform/core/Result.h"

#include <QString>
#include <QUrl>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace QCoro {
template <typename T>
class Task;
}
namespace platform {
class SerialQueue;
class CancellationToken;
}

namespace vantry {

class ModelDownloadManager {
 public:
  static constexpr int kDefaultTimeoutMs = 60000;
  // The product's web service (catalogue, manifests, built-in files).
  static constexpr const char *kServiceURLKey = "VANTRY_MODELS_URL";
  static constexpr const char *kDefaultServiceURL = "https://vantry.app";
  static constexpr const char *kDefaultModelID = "LFM2.5-VL-1.6B";

  struct BakedModel {
    struct File {
      QString name;
      qint64 bytes = 0;
      QString sha256;
    };
    QString id, name, params, license, modelVersion;
    bool published = false;
    std::optional<QString> note;
    std::optional<QString> storageBase;
    std::vector<File> files;
    bool onModelHost = false;  // its files live on a public model host

    ModelManifest manifest() const;
    std::optional<QUrl> fileURL(const QString &fileName) const;
    // A host row needs its storage base and every digest before it can be fetched.
    bool isComplete() const;
  };

  ModelDownloadManager(QString modelID, std::optional<QUrl> manifestURL, QString backgroundSessionIdentifier,
                       std::shared_ptr<ModelDownloadState> state);
  ~ModelDownloadManager();
  ModelDownloadManager(const ModelDownloadManager &) = delete;
  ModelDownloadManager &operator=(const ModelDownloadManager &) = delete;

  const QString &modelID() const { return modelID_; }
  const QUrl &manifestURL() const { return manifestURL_; }
  const QString &backgroundSessionIdentifier() const { return backgroundSessionIdentifier_; }
  const std::shared_ptr<ModelDownloadState> &state() const { return state_; }
  bool isRunning() const { return isRunning_; }

  // Returns once every file is present and verified, or with the first
  // failure (also recorded in the state). A second start while one runs
  // returns at once. A pause or delete ends it with a cancelled error and
  // leaves the state idle.
  QCoro::Task<platform::Result<void>> start();
  // Stops the transfers, keeping their part files for the next start.
  void pause();
  // Stops everything and removes this model's folder.
  QCoro::Task<void> cancelAndDelete();
  QCoro::Task<bool> isInstalled();
  QCoro::Task<platform::Result<ModelManifest>> fetchManifest();
  void setTimeoutMs(int ms) { timeoutMs_ = ms; }

  static QString modelDirectory(const QString &modelID);
  static platform::Result<QString> sha256Hex(const QString &path);
  static std::optional<qint64> fileSize(const QString &path);

  // Catalogue and manifests.
  static const std::vector<BakedModel> &bakedVisionModels();
  static const std::vector<BakedModel> &bakedVoiceModels();
  static const std::vector<CatalogModel> &fallbackCatalog();
  static QCoro::Task<std::vector<CatalogModel>> fetchCatalog(int timeoutMs = kDefaultTimeoutMs);
  static QUrl serviceURL();
  static QUrl defaultManifestURL(const QString &modelID);
  static std::optional<ModelManifest> bakedManifest(const QString &modelID);
  // Tests: the built-in rows from another data file (empty: the compiled-in one).
  static void setBakedTableForTesting(const QByteArray &json);

 private:
  struct Transfer;
  QCoro::Task<platform::Result<void>> downloadOne(ModelManifest::File file, platform::CancellationToken token);
  QCoro::Task<platform::Result<void>> transfer(const ModelManifest::File &file, platform::CancellationToken token);
  void recordProgress(const QString &name, qint64 written, qint64 expected);
  void publishProgress(bool force);
  bool runIsCurrent(const platform::CancellationToken &token) const;

  QString modelID_;
  QUrl manifestURL_;
  QString backgroundSessionIdentifier_;
  std::shared_ptr<ModelDownloadState> state_;
  std::optional<ModelManifest> manifest_;
  std::map<QString, Transfer *> tasks_;
  std::map<QString, qint64> writtenBytes_;
  std::map<QString, qint64> expectedBytes_;
  std::map<QString, double> pendingFraction_;
  bool isRunning_ = false;
  int timeoutMs_ = kDefaultTimeoutMs;
  qint64 lastPublishMs_ = -1;
  std::unique_ptr<platform::CancellationToken> run_;  // cancelled by pause and delete
  std::shared_ptr<platform::SerialQueue> files_;      // file reads, hashing, removal
  std::shared_ptr<bool> alive_;
};

}  // namespace vantry
