/*
 * Drives one model's download as a chain of coroutines: start() gets the manifest, checks the
 * files on disk, then runs a downloadOne() for each one that is missing or damaged, and that
 * awaits transfer() before checking size and digest. Qt's reply callbacks write the part file and
 * end the transfer's Wait, which resumes the coroutine. Pausing and deleting cancel the run's
 * token before aborting replies, so start() can tell a stopped run from a failed one. After a
 * suspension, start() tests the alive flag before it touches members, as the manager may be gone.
 */
#include "ModelDownloadManager.h"

#include "AIChat/ModelDownloadError.h"
#include "AIChat/URLLoadingError.h"
#include "platform/core/Async.h"
#include "platform/core/DocumentStore.h"
#include "platform/core/Hash.h"
#include "platform/core/HttpClient.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"
#include "platform/core/SerialQueue.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>

#include <sys/stat.h>

#include <coroutine>

namespace vantry {
namespace model_download_detail {

constexpr qint64 kReadChunk = 1048576;  // 1 MiB
constexpr qint64 kProgressIntervalMs = 100;

QString partPath(const QString &dir, const QString &name) { return dir + u'/' + name + QStringLiteral(".part"); }
// The validator (ETag or Last-Modified) and address a part file was fetched with.
QString partMetaPath(const QString &dir, const QString &name) { return partPath(dir, name) + QStringLiteral(".meta"); }
// Size, mtime and inode of a file whose digest was checked, so an unchanged file
// is not read again.
QString verifiedPath(const QString &dir, const QString &name) { return dir + QStringLiteral("/.") + name + QStringLiteral(".verified"); }

struct FileStamp {
  qint64 size = -1;
  qint64 mtimeNs = 0;
  quint64 inode = 0;
  bool operator==(const FileStamp &) const = default;
};

// Follows symbolic links and accepts only regular files, so a folder with the expected name counts
// as absent. The time is flattened to nanoseconds: 5 s and 7 ns become 5000000007.
std::optional<FileStamp> stamp(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino)};
}

// A file that is absent, unreadable or not a JSON object gives an empty object, so callers see
// missing keys instead of an error.
QJsonObject readJson(const QString &path) {
  const auto bytes = platform::DocumentStore::readBytes(path, platform::store_limits::smallFile);
  return bytes ? QJsonDocument::fromJson(*bytes).object() : QJsonObject{};
}

// QSaveFile swaps the new content in at commit, so a reader does not meet a half-written record.
// Failures are dropped: these records only save work, and the readers cope without them.
void writeJson(const QString &path, const QJsonObject &o) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QJsonDocument(o).toJson(QJsonDocument::Compact));
  f.commit();
}

void rememberVerified(const QString &dir, const QString &name, const FileStamp &s, const QString &sha) {
  // Time and inode are stored as text because a JSON number is read back as a double, exact only
  // up to 2^53 (about 9.0e15), while nanoseconds since 1970 are around 1.7e18. A file size fits
  // well below that limit.
  writeJson(verifiedPath(dir, name), {{QStringLiteral("size"), double(s.size)},
                                      {QStringLiteral("mtimeNs"), QString::number(s.mtimeNs)},
                                      {QStringLiteral("inode"), QString::number(s.inode)},
                                      {QStringLiteral("sha256"), sha.toLower()}});
}

// Present with the manifest's size and digest. With `trustRecord`, an
// unchanged file whose digest was checked before is not read again.
bool isIntact(const QString &dir, const ModelManifest::File &file, bool trustRecord) {
  const QString path = dir + u'/' + file.name;
  const std::optional<FileStamp> now = stamp(path);
  // The size costs one stat call, so a cut-off file is turned down without hashing it.
  if (!now || now->size != file.bytes) return false;
  if (trustRecord) {
    const QJsonObject r = readJson(verifiedPath(dir, file.name));
    // A missing record decodes to size -1, which no real file has, so the comparison fails and the
    // file is hashed.
    const FileStamp was{qint64(r.value(QLatin1String("size")).toDouble(-1)),
                        r.value(QLatin1String("mtimeNs")).toString().toLongLong(),
                        r.value(QLatin1String("inode")).toString().toULongLong()};
    // The recorded digest must also match the manifest: a new version with the same size but
    // another digest must not pass on the old record.
    if (was == *now && r.value(QLatin1String("sha256")).toString().compare(file.sha256, Qt::CaseInsensitive) == 0)
      return true;
  }
  const platform::Result<QString> digest = ModelDownloadManager::sha256Hex(path);
  if (!digest.ok() || digest->compare(file.sha256, Qt::CaseInsensitive) != 0) return false;
  // Stores the stamp taken before hashing, so a file whose size or time changed meanwhile no
  // longer matches its record and is read again next time.
  rememberVerified(dir, file.name, *now, *digest);
  return true;
}

// A one-shot wait the transfer's callbacks end; resumes on a clean stack.
struct Wait {
  bool done = false;
  std::coroutine_handle<> waiter;
  // May run before or after the coroutine suspends. If before, done makes await_ready() true and
  // nothing needs resuming. If after, the handle is copied into the posted call, because this Wait
  // sits in the coroutine frame that resuming may destroy. Resuming inside the callback would also
  // let transfer() erase from tasks_ while pause() is still looping over it.
  void finish() {
    if (done) return;
    done = true;
    if (waiter) platform::onMain([h = waiter] { h.resume(); });
  }
};

// Holds the wait by pointer: the compiler may copy an awaiter.
struct WaitAwaiter {
  Wait *wait;
  bool await_ready() const noexcept { return wait->done; }
  void await_suspend(std::coroutine_handle<> h) { wait->waiter = h; }
  void await_resume() const noexcept {}
};

platform::Error statusError(int status) {
  return {QString::fromLatin1(kURLLoadingErrorDomain), -1011,
          QStringLiteral("The server answered with status %1.").arg(status)};
}

platform::Error cancelledError() { return urlLoadingError(true, false, 0); }

}  // namespace model_download_detail

// Owned by the frame of the transfer() coroutine, while tasks_ holds just a raw pointer to it. It
// must outlive the reply's callbacks, which is why transfer() does not return before the wait has
// ended.
struct ModelDownloadManager::Transfer {
  QPointer<QNetworkReply> reply;
  QFile part;
  qint64 offset = 0;  // bytes already in the part file when the request went out
  // Set once the response head has been accepted and the part file is positioned; until then no
  // body byte is written.
  bool started = false;
  bool paused = false;
  // The first error recorded wins: the finished handler fills this in only when it is still empty.
  std::optional<platform::Error> error;
  model_download_detail::Wait wait;
};

// The later initialisers read modelID_, not the moved-from parameter, so modelID_ must stay the
// first of these members in the class.
ModelDownloadManager::ModelDownloadManager(QString modelID, std::optional<QUrl> manifestURL,
                                           QString backgroundSessionIdentifier,
                                           std::shared_ptr<ModelDownloadState> state)
    : modelID_(std::move(modelID)),
      manifestURL_(manifestURL.value_or(defaultManifestURL(modelID_))),
      backgroundSessionIdentifier_(std::move(backgroundSessionIdentifier)),
      state_(std::move(state)),
      files_(std::make_shared<platform::SerialQueue>(QStringLiteral("ModelDownloadManager.") + modelID_)),
      alive_(std::make_shared<bool>(true)) {}

ModelDownloadManager::~ModelDownloadManager() {
  *alive_ = false;
  for (auto &[name, t] : tasks_)
    if (t->reply) {
      // Disconnecting comes before abort(), because abort() emits finished and the handlers would
      // then call into a manager that is being destroyed.
      QObject::disconnect(t->reply, nullptr, nullptr, nullptr);
      t->reply->abort();
      t->reply->deleteLater();
    }
}

QString ModelDownloadManager::modelDirectory(const QString &modelID) {
  return platform::Paths::appSupportDir() + QStringLiteral("/Models/") + modelID;
}

// Hashes in 1 MiB pieces, so memory use stays flat for model files of any size: a 3.5 MiB file
// takes four reads and a fifth that returns 0. It touches no members, which lets it run on the
// file queue. The result is lower-case hex.
platform::Result<QString> ModelDownloadManager::sha256Hex(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    return platform::Error(QStringLiteral("NSCocoaErrorDomain"), 260,
                           QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(path).fileName()));
  platform::Hash::Sha256Stream digest;
  QByteArray buffer(model_download_detail::kReadChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    if (n < 0)
      return platform::Error(QStringLiteral("NSCocoaErrorDomain"), 256,
                             QStringLiteral("The file “%1” couldn’t be read.").arg(QFileInfo(path).fileName()));
    if (n == 0) break;
    digest.addData(buffer.constData(), n);
  }
  return QString::fromLatin1(digest.result().toHex());
}

std::optional<qint64> ModelDownloadManager::fileSize(const QString &path) {
  const auto s = model_download_detail::stamp(path);
  if (!s) return std::nullopt;
  return s->size;
}

bool ModelDownloadManager::runIsCurrent(const platform::CancellationToken &token) const {
  return !token.isCancelled();
}

QCoro::Task<platform::Result<ModelManifest>> ModelDownloadManager::fetchManifest() {
  // A complete built-in row answers without any network request.
  if (std::optional<ModelManifest> baked = bakedManifest(modelID_)) co_return *baked;
  platform::HttpRequest request;
  request.url = manifestURL_;
  request.timeoutMs = timeoutMs_;
  // run_ is still null when isInstalled() asks for the manifest before the first start().
  if (run_) request.cancellation = *run_;
  const platform::HttpResponse response = co_await platform::HttpClient::shared().send(std::move(request));
  if (response.isTransportError())
    co_return urlLoadingError(response.cancelled, response.timedOut, response.networkError);
  std::optional<ModelManifest> manifest = ModelManifest::fromJson(response.body);
  // An empty file list is refused, since start() would otherwise find nothing to download and
  // report the model as ready.
  if (!manifest || manifest->files.empty()) co_return ModelDownloadError::invalid().toError();
  co_return std::move(*manifest);
}

QCoro::Task<platform::Result<void>> ModelDownloadManager::start() {
  namespace d = model_download_detail;
  if (isRunning_) co_return platform::Result<void>::success();
  isRunning_ = true;
  // Each run gets a fresh token, as a cancelled one from an earlier pause would end this run at
  // once. The coroutine keeps its own copy to test after every wait.
  run_ = std::make_unique<platform::CancellationToken>();
  const platform::CancellationToken token = *run_;
  // Sharing the flag lets the coroutine learn that the manager is gone without reading a member.
  const std::shared_ptr<bool> alive = alive_;
  const QString dir = modelDirectory(modelID_);

  // The ID becomes a folder name, so one such as "../x" is refused before anything is fetched or
  // created.
  if (!isPlainPathComponent(modelID_)) {
    const platform::Error refused = ModelDownloadError::unreachable(ModelDownloadError::invalid().toError()).toError();
    state_->markFailed(refused.description);
    isRunning_ = false;
    co_return refused;
  }
  const platform::Result<ModelManifest> fetched = co_await fetchManifest();
  // Must come before any member is used, runIsCurrent() and isRunning_ included.
  if (!*alive) co_return d::cancelledError();
  // A cancelled run leaves the state alone: pause() or cancelAndDelete() has already set it, and
  // markFailed() here would show an error for a deliberate stop.
  if (!runIsCurrent(token)) {
    isRunning_ = false;
    co_return d::cancelledError();
  }
  if (!fetched.ok()) {
    const platform::Error wrapped = ModelDownloadError::unreachable(fetched.error()).toError();
    state_->markFailed(wrapped.description);
    isRunning_ = false;
    co_return wrapped;
  }
  manifest_ = *fetched;
  if (!QFileInfo(platform::Paths::ensureDir(dir)).isDir()) {
    isRunning_ = false;
    co_return platform::Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                              QStringLiteral("You don’t have permission to save the file “%1” in the folder “Models”.")
                                  .arg(modelID_));
  }
  qint64 total = 0;
  for (const ModelManifest::File &f : manifest_->files) {
    total += f.bytes;
    expectedBytes_[f.name] = f.bytes;
  }
  // Counts from an earlier run would otherwise be added to this run's sum of downloaded bytes.
  writtenBytes_.clear();
  lastPublishMs_ = -1;
  state_->begin(manifest_->modelVersion, total);

  // Files already in place are checked first, one after another, off the main thread.
  const std::vector<ModelManifest::File> files = manifest_->files;
  // The job captures copies of the folder and file list rather than this, so it can finish even if
  // the manager is destroyed meanwhile.
  auto check = platform::runOn(*files_, [dir, files] {
    std::vector<bool> intact;
    for (const ModelManifest::File &f : files) intact.push_back(d::isIntact(dir, f, true));
    return intact;
  });
  const std::vector<bool> intact = co_await check;
  if (!*alive) co_return d::cancelledError();
  if (!runIsCurrent(token)) {
    isRunning_ = false;
    co_return d::cancelledError();
  }
  std::vector<QCoro::Task<platform::Result<void>>> downloads;
  for (size_t i = 0; i < files.size(); ++i) {
    if (intact[i]) {
      // Intact files count as fully written, so with 300 of 1000 bytes already in place the
      // progress starts at 300.
      writtenBytes_[files[i].name] = files[i].bytes;
      state_->markFileComplete(files[i].name);
      continue;
    }
    // A QCoro task begins running when it is called, so the transfers are all under way together
    // before the loop below awaits the first.
    downloads.push_back(downloadOne(files[i], token));
  }
  publishProgress(true);
  std::optional<platform::Error> firstFailure;
  // Every task is awaited even after a failure, so none is still running when isRunning_ is
  // cleared. The failure kept is the first in manifest order, which need not be the first in time.
  for (auto &download : downloads) {
    const platform::Result<void> result = co_await download;
    if (!result.ok() && !firstFailure) firstFailure = result.error();
  }
  if (!*alive) co_return d::cancelledError();
  // Comes before the failure check because aborted transfers also return errors, and those must
  // not be shown as a failed download.
  if (!runIsCurrent(token)) {
    // Paused or deleted: the state is already idle.
    isRunning_ = false;
    co_return d::cancelledError();
  }
  isRunning_ = false;
  if (firstFailure) {
    state_->markFailed(firstFailure->description);
    co_return *firstFailure;
  }
  state_->markReady();
  co_return platform::Result<void>::success();
}

// Takes the file by value: transfer() holds a reference to it across its suspension, so it has to
// live in this coroutine's frame.
QCoro::Task<platform::Result<void>> ModelDownloadManager::downloadOne(ModelManifest::File file,
                                                                      platform::CancellationToken token) {
  namespace d = model_download_detail;
  const std::shared_ptr<bool> alive = alive_;
  const platform::Result<void> transferred = co_await transfer(file, token);
  // With a cancelled token the result may still be a success; start() tests the token itself
  // before it looks at results.
  if (!transferred.ok() || !*alive || token.isCancelled()) co_return transferred;
  const QString dir = modelDirectory(modelID_);
  const QString path = dir + u'/' + file.name;
  const std::optional<qint64> size = fileSize(path);
  // transfer() does not report a failed rename, so that case surfaces here as a missing file.
  if (!size) co_return ModelDownloadError::missing(file.name).toError();
  if (*size != file.bytes) {
    // A file of the wrong size or digest is deleted, so it is not left in the folder under its
    // final name.
    QFile::remove(path);
    co_return ModelDownloadError::size(file.name, file.bytes, *size).toError();
  }
  state_->phase.setIfChanged(ModelDownloadState::Phase::verifying());
  // A fresh download is always hashed whole.
  auto hashing = platform::runOn(*files_, [path] { return sha256Hex(path); });
  const platform::Result<QString> digest = co_await hashing;
  // Returning here after a pause keeps the idle phase that pause() set; going on would switch it
  // back to downloading.
  if (!*alive || token.isCancelled()) co_return d::cancelledError();
  if (!digest.ok()) co_return digest.error();
  if (digest->compare(file.sha256, Qt::CaseInsensitive) != 0) {
    QFile::remove(path);
    co_return ModelDownloadError::checksum(file.name, file.sha256, *digest).toError();
  }
  // Records the stamp so the next isIntact() can skip hashing this file.
  if (const auto s = d::stamp(path)) d::rememberVerified(dir, file.name, *s, *digest);
  writtenBytes_[file.name] = file.bytes;
  state_->markFileComplete(file.name);
  publishProgress(true);
  // Other files may still be in transit, so the phase goes back to downloading; start() sets the
  // final one when all tasks have ended.
  state_->phase.setIfChanged(ModelDownloadState::Phase::downloading());
  co_return platform::Result<void>::success();
}

QCoro::Task<platform::Result<void>> ModelDownloadManager::transfer(const ModelManifest::File &file,
                                                                   platform::CancellationToken token) {
  namespace d = model_download_detail;
  const QString dir = modelDirectory(modelID_);
  const QString name = file.name;
  const QUrl url = file.url;
  auto t = std::make_unique<Transfer>();
  Transfer *raw = t.get();
  t->part.setFileName(d::partPath(dir, name));
  // Resume a part file fetched from the same address, when its validator is known.
  const QJsonObject meta = d::readJson(d::partMetaPath(dir, name));
  const QString validator = meta.value(QLatin1String("validator")).toString();
  const std::optional<qint64> partSize = fileSize(t->part.fileName());
  QNetworkRequest request(url);
  request.setTransferTimeout(timeoutMs_);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // Resuming needs a non-empty part file, a validator and the same address; otherwise no Range is
  // sent and the answer replaces the old bytes.
  if (partSize && *partSize > 0 && !validator.isEmpty() && meta.value(QLatin1String("url")).toString() == url.toString()) {
    t->offset = *partSize;
    // With 600 bytes on disk this asks for "bytes=600-". If-Range makes the server send the whole
    // file with status 200 when the validator no longer matches, so bytes of two versions are not
    // joined.
    request.setRawHeader("Range", "bytes=" + QByteArray::number(*partSize) + '-');
    request.setRawHeader("If-Range", validator.toUtf8());
  }
  // ReadWrite keeps the existing content, which a resumed transfer needs; opening with WriteOnly
  // alone would empty the file.
  if (!t->part.open(QIODevice::ReadWrite)) {
    co_return platform::Error(QStringLiteral("NSCocoaErrorDomain"), 513,
                              QStringLiteral("The file “%1” couldn’t be saved.").arg(name + QStringLiteral(".part")));
  }
  QNetworkReply *reply = platform::HttpClient::shared().manager()->get(request);
  t->reply = reply;
  tasks_[name] = raw;

  // Runs for each readyRead and once more at the end. The first call judges the response head and
  // sets the write position; later ones append.
  const auto onData = [this, raw, name, dir, url, expected = file.bytes] {
    QNetworkReply *r = raw->reply;
    if (!r) return;
    if (!raw->started) {
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // A 206 is accepted only if its range begins at our offset: for 600 the header must start
      // with "bytes 600-". Any other start would put the bytes in the wrong place.
      if (status == 206 && r->rawHeader("Content-Range").startsWith("bytes " + QByteArray::number(raw->offset) + '-')) {
        raw->part.seek(raw->offset);
      } else if (status >= 200 && status < 300) {
        // A plain answer (or a range we did not ask for) starts the file over.
        raw->offset = 0;
        raw->part.resize(0);
        raw->part.seek(0);
      } else {
        // A range the server cannot satisfy means the part file is not what it has.
        if (status == 416) {
          QFile::remove(raw->part.fileName());
          QFile::remove(d::partMetaPath(dir, name));
        }
        // Recorded before abort(), which emits finished: the handler there keeps an existing error
        // and would otherwise report a cancellation.
        raw->error = d::statusError(status);
        r->abort();
        return;
      }
      raw->part.resize(raw->offset);
      // The record is written before the first body byte, so a part file left behind when the app
      // quits can already be resumed.
      QByteArray validator = r->rawHeader("ETag");
      if (validator.isEmpty()) validator = r->rawHeader("Last-Modified");
      if (validator.isEmpty()) QFile::remove(d::partMetaPath(dir, name));
      else
        d::writeJson(d::partMetaPath(dir, name), {{QStringLiteral("url"), url.toString()},
                                                  {QStringLiteral("validator"), QString::fromUtf8(validator)}});
      raw->started = true;
    }
    const QByteArray data = r->readAll();
    // A short write is treated as a full disk; going on would leave a hole that only the digest
    // check would find.
    if (raw->part.write(data) != data.size()) {
      raw->error = platform::Error(QStringLiteral("NSCocoaErrorDomain"), 640,
                                   QStringLiteral("There isn’t enough space to save “%1”.").arg(name));
      r->abort();
      return;
    }
    // For a 206 this header covers the remaining bytes only: offset 600 and length 400 give a
    // whole of 1000. Without it the manifest's size is used.
    const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    recordProgress(name, raw->part.pos(), length > 0 ? raw->offset + length : expected);
  };
  QObject::connect(reply, &QNetworkReply::readyRead, reply, onData);
  QObject::connect(reply, &QNetworkReply::finished, reply, [raw, onData, dir, name] {
    QNetworkReply *r = raw->reply;
    if (r && r->error() == QNetworkReply::NoError) {
      // Picks up bytes not yet read, and handles an empty body, for which readyRead may never have
      // fired: the head is still checked here.
      onData();
      // Qt can end a reply whose connection closed early without an error: a
      // body shorter than announced was cut, and its bytes are kept to resume.
      const qint64 length = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
      if (!raw->error && raw->started && length > 0 && raw->part.pos() < raw->offset + length)
        raw->error = urlLoadingError(false, false, QNetworkReply::RemoteHostClosedError);
    }
    if (!raw->error && r && r->error() != QNetworkReply::NoError) {
      const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // Aborting a reply shows up as a network error, so this case is sorted out before the status
      // and the other errors.
      if (raw->paused || r->error() == QNetworkReply::OperationCanceledError)
        raw->error = d::cancelledError();
      else if (status >= 300)
        raw->error = d::statusError(status);
      else
        raw->error = urlLoadingError(false, r->error() == QNetworkReply::TimeoutError, int(r->error()));
    }
    // Closing flushes buffered bytes, so it must come before the rename and the size check below.
    raw->part.close();
    if (!raw->error) {
      const QString finalPath = dir + u'/' + name;
      // QFile::rename does not overwrite, so the old file goes first, and with it the verified
      // record that described it.
      QFile::remove(finalPath);
      QFile::remove(d::verifiedPath(dir, name));
      if (QFile::rename(raw->part.fileName(), finalPath)) QFile::remove(d::partMetaPath(dir, name));
    } else if ((raw->started && !QFile::exists(d::partMetaPath(dir, name))) || raw->part.size() == 0) {
      // Without a validator the bytes cannot be resumed safely.
      QFile::remove(raw->part.fileName());
    }
    if (r) r->deleteLater();
    raw->reply = nullptr;
    raw->wait.finish();
  });
  // Aborting only after the handlers are connected lets a run that is already cancelled pass
  // through finished, which ends the wait.
  if (token.isCancelled()) reply->abort();
  d::WaitAwaiter awaiter{&raw->wait};
  co_await awaiter;
  const auto it = tasks_.find(name);
  // cancelAndDelete() may have emptied the map meanwhile, so the entry is erased only if it is
  // still this transfer's.
  if (it != tasks_.end() && it->second == raw) tasks_.erase(it);
  if (raw->error) co_return *raw->error;
  co_return platform::Result<void>::success();
}

// Notes one file's progress and leaves it to publishProgress() whether to show it now. A known
// total replaces the manifest's size; 250 of 1000 bytes give 0.25, and the cap at 1.0 covers a
// file longer than announced.
void ModelDownloadManager::recordProgress(const QString &name, qint64 written, qint64 expected) {
  writtenBytes_[name] = written;
  if (expected > 0) expectedBytes_[name] = expected;
  const auto it = expectedBytes_.find(name);
  const qint64 size = it != expectedBytes_.end() ? it->second : expected;
  if (size > 0) pendingFraction_[name] = std::min(1.0, double(written) / double(size));
  publishProgress(false);
}

void ModelDownloadManager::publishProgress(bool force) {
  // At most every 100 ms per model: screens redraw on each change.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The time -1 marks a run that has published nothing yet, so its first update goes out at once.
  // Skipped updates are not lost: pendingFraction_ holds the latest value for each file until the
  // next call that publishes.
  if (!force && lastPublishMs_ >= 0 && now - lastPublishMs_ < model_download_detail::kProgressIntervalMs) return;
  lastPublishMs_ = now;
  for (const auto &[name, fraction] : pendingFraction_) state_->setFileProgress(name, fraction);
  pendingFraction_.clear();
  qint64 sum = 0;
  for (const auto &[name, bytes] : writtenBytes_) sum += bytes;
  state_->downloadedBytes.setIfChanged(sum);
}

void ModelDownloadManager::pause() {
  // The token is cancelled before the replies are aborted, so coroutines that resume see a stopped
  // run. The idle phase is set here because start() leaves the state untouched in that case.
  if (run_) run_->cancel();
  for (auto &[name, t] : tasks_) {
    t->paused = true;
    if (t->reply) t->reply->abort();
  }
  state_->phase.setIfChanged(ModelDownloadState::Phase::idle());
}

QCoro::Task<void> ModelDownloadManager::cancelAndDelete() {
  namespace d = model_download_detail;
  if (run_) run_->cancel();
  for (auto &[name, t] : tasks_)
    if (t->reply) t->reply->abort();
  // Drops only the pointers; the transfers themselves belong to their coroutine frames and end
  // there.
  tasks_.clear();
  writtenBytes_.clear();
  expectedBytes_.clear();
  pendingFraction_.clear();
  state_->reset();
  // Only this model's own folder under Models/.
  if (!isPlainPathComponent(modelID_)) co_return;
  const QString dir = modelDirectory(modelID_);
  // Uses the same serial queue as checking and hashing, so the removal waits for work queued
  // earlier instead of deleting files while they are read.
  auto removal = platform::runOn(*files_, [dir] { return QDir(dir).removeRecursively(); });
  co_await removal;
}

// Fetches the manifest once and keeps it for later calls, then checks the files on the queue,
// stopping at the first that is not intact. Any failure to get the manifest counts as not
// installed. Unchanged files are accepted from their verified records, so a repeated call need not
// hash them.
QCoro::Task<bool> ModelDownloadManager::isInstalled() {
  namespace d = model_download_detail;
  if (!isPlainPathComponent(modelID_)) co_return false;
  const std::shared_ptr<bool> alive = alive_;
  if (!manifest_) {
    const platform::Result<ModelManifest> fetched = co_await fetchManifest();
    if (!*alive || !fetched.ok()) co_return false;
    manifest_ = *fetched;
  }
  const QString dir = modelDirectory(modelID_);
  const std::vector<ModelManifest::File> files = manifest_->files;
  auto check = platform::runOn(*files_, [dir, files] {
    for (const ModelManifest::File &f : files)
      if (!d::isIntact(dir, f, true)) return false;
    return true;
  });
  const bool installed = co_await check;
  co_return installed;
}

}  // namespace vantry
