/*
 * Answers reads from the directories on disk and hands writes to `remote_`. Listings and single
 * fetches both go through readItem(), which finds the item file, has it checked and read, decodes
 * it and takes the other entries as media. They part on failure: a listing keeps the item as a
 * placeholder with the reason, a single fetch answers fileNotFound. Nothing is cached, so a read
 * shows a write only once the checkout itself has changed.
 */
#include "LocalShinglesClient.h"

#include "GitHubClientError.h"

#include "platform/core/DocumentStore.h"
#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace shingles {

using namespace Qt::Literals::StringLiterals;

namespace {

// The match is exact, case included. Finding items, reading them and keeping item files out of the
// media all rest on this one test.
bool namesAnItemFile(const QString &name) { return name == u"shingle.json"_s || name == u"testable.json"_s; }

// Entries directly inside `directory` in the order the file system lists
// them, hidden ones skipped; none when it cannot be listed.
std::optional<QFileInfoList> checkoutEntries(const QString &directory) {
  const QDir dir(directory);
  // None means the directory could not be listed; an empty directory gives an empty list.
  if (!dir.exists() || !dir.isReadable()) return std::nullopt;
  // Without QDir::System a FIFO or a dangling link would be left out, and an item file of that
  // kind would vanish silently instead of being refused with a reason.
  return dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Unsorted);
}

// Stands in for an item directory whose item file cannot be read, saying why;
// flagged so it is never written over the real item.
Shingle unreadableItemPlaceholder(const QString &name, const QString &directory, const QString &why) {
  Shingle s;
  s.id = name;
  // `why` is empty when readItem() found no item file to blame, as when it disappears after
  // listFolder() has seen it.
  s.description = u"⚠️ "_s + name + u" — "_s + (why.isEmpty() ? u"no readable shingle.json on disk"_s : why);
  s.testInstructions = {u"Failed to read this shingle. Path: "_s + QFileInfo(directory).absoluteFilePath()};
  // The time of this read, not of the item, so a placeholder gets new times with each listing and
  // sorts among the newest.
  s.createdAt = isoTimestampNow();
  s.updatedAt = s.createdAt;
  s.loadFailed = true;
  return s;
}

// The bytes of an item file of the checkout under `root`: a regular file
// inside it, within the item file limit; none otherwise, with the reason in
// `why` (and the log). A FIFO, a device or a link out of the checkout is
// never opened for reading.
std::optional<QByteArray> readCheckoutFile(const QString &path, const QString &root, QString &why) {
  const QString name = QFileInfo(path).fileName();
  // Resolves links and `..`, and is empty when the path does not exist, so a dangling link is
  // refused below as well.
  const QString file = QFileInfo(path).canonicalFilePath();
  const QString base = QFileInfo(root).canonicalFilePath();
  // The added slash keeps sibling directories out: with the base /work/repo,
  // /work/repo2/shingle.json does not pass.
  if (file.isEmpty() || base.isEmpty() || !file.startsWith(base + u'/')) {
    why = name + u" lies outside the checkout"_s;
  } else {
    using State = platform::DocumentStore::OutsideRead::State;
    // Reads the resolved path that was just compared, not the one passed in, which may be a link.
    const platform::DocumentStore::OutsideRead read = platform::DocumentStore::readOutsideFile(file, Shingle::kMaxFileBytes, false);
    if (read.ok()) return read.bytes;
    if (read.state == State::oversized)
      why = name + u" is larger than %1 MB"_s.arg(Shingle::kMaxFileBytes >> 20);
    else if (read.state == State::notAFile)
      why = name + u" is not a regular file"_s;
    else
      why = name + u" can't be read"_s;
  }
  platform::logWarning(u"skipped the item file %1: %2"_s.arg(path, why));
  return std::nullopt;
}

}  // namespace

LocalShinglesClient::LocalShinglesClient(ShinglesConfig config, GitHubShinglesClient &remote)
    : config_(std::move(config)), remote_(&remote) {}

bool LocalShinglesClient::hasLocalCheckout(const ShinglesConfig &config) {
  // An empty path would make QDir look in the process's working directory.
  if (config.localRepoPath.isEmpty()) return false;
  const QDir root(QDir(config.localRepoPath).filePath(config.shinglesPath));
  // One folder is enough: listFolder() gives an empty listing for those that are absent.
  for (ShingleFolder f : {ShingleFolder::agent, ShingleFolder::human, ShingleFolder::queue, ShingleFolder::done})
    if (QFileInfo(root.filePath(rawValue(f))).isDir()) return true;
  return false;
}

// Looks at names only. A broken item file still makes its directory an item, which is how it
// reaches listFolder() and gets a placeholder.
bool LocalShinglesClient::isItemDirectory(const QString &directory) {
  const std::optional<QFileInfoList> list = checkoutEntries(directory);
  if (!list) return false;
  for (const QFileInfo &e : *list)
    if (namesAnItemFile(e.fileName())) return true;
  return false;
}

QString LocalShinglesClient::folderURL(ShingleFolder folder) const {
  return QDir(QDir(config_.localRepoPath).filePath(config_.shinglesPath)).filePath(rawValue(folder));
}

std::optional<Shingle> LocalShinglesClient::readItem(const QString &directory, const QString &name,
                                                     ShingleFolder folder, QString *why) const {
  QString reason;
  const std::optional<QFileInfoList> list = checkoutEntries(directory);
  if (!list) return std::nullopt;
  // When both names are present, the first one listed is read; the other is still kept out of the
  // media below.
  const auto itemFile = std::find_if(list->begin(), list->end(), [](const QFileInfo &e) { return namesAnItemFile(e.fileName()); });
  if (itemFile == list->end()) return std::nullopt;
  const std::optional<QByteArray> bytes = readCheckoutFile(itemFile->filePath(), config_.localRepoPath, reason);
  if (!bytes) {
    if (why) *why = reason;
    return std::nullopt;
  }
  platform::Result<Shingle> item = Shingle::decode(*bytes, name);
  if (!item) {
    if (why) *why = itemFile->fileName() + u" isn't an item ("_s + item.error().description + u')';
    return std::nullopt;
  }
  // A path in the repository, not on this disk: shinglesPath "items" and name "a1" give
  // "items/<folder>/a1", and a file shot.png in it becomes "items/<folder>/a1/shot.png".
  const QString base = config_.shinglesPath + u'/' + rawValue(folder) + u'/' + name;
  QStringList media;
  for (const QFileInfo &e : *list) {
    const QString entry = e.fileName();
    if (namesAnItemFile(entry)) continue;
    // A media name becomes part of a repository path: one component only.
    if (!isOnePathComponent(entry)) {
      platform::logWarning(u"skipped a media entry of item %1 whose name is not one path component"_s.arg(name));
      continue;
    }
    media << base + u'/' + entry;
  }
  Shingle s = std::move(item).value();
  // Replaces whatever media the decoded item carried: the directory's contents decide.
  s.mediaURLs = media;
  return s;
}

FolderListing LocalShinglesClient::listFolder(ShingleFolder folder) const {
  FolderListing listing;
  const std::optional<QFileInfoList> list = checkoutEntries(folderURL(folder));
  if (!list) return listing;
  for (const QFileInfo &e : *list) {
    if (!e.isDir() || !isItemDirectory(e.filePath())) continue;
    // Counted before the read, and each counted directory adds exactly one item below, placeholder
    // or not.
    ++listing.rawCount;
    const QString name = e.fileName();
    // The name is the item's id and reaches paths and requests: one component only.
    QString why = isOnePathComponent(name) ? QString() : u"its folder's name can't name an item"_s;
    // A refused name skips the read altogether; its reason goes straight to the placeholder.
    std::optional<Shingle> item = why.isEmpty() ? readItem(e.filePath(), name, folder, &why) : std::nullopt;
    listing.items.push_back(item ? std::move(*item) : unreadableItemPlaceholder(name, e.filePath(), why));
  }
  sortByUpdatedDescending(listing.items);
  return listing;
}

QCoro::Task<platform::Result<FolderListings>> LocalShinglesClient::fetchFolders(std::vector<ShingleFolder> folders,
                                                                                RequestTrigger) {
  FolderListings out;
  // Nothing is awaited, so the folders are read one after another before the task yields a result.
  // An absent folder is an empty listing, not an error.
  for (ShingleFolder f : folders) out[f] = listFolder(f);
  co_return out;
}

QCoro::Task<platform::Result<Shingle>> LocalShinglesClient::fetchShingle(QString id, ShingleFolder folder, RequestTrigger,
                                                                      RequestDeadline) {
  std::optional<Shingle> item;
  // An id such as "../x" would lead out of the folder, so it is never joined to a path and ends as
  // fileNotFound.
  if (isOnePathComponent(id)) item = readItem(QDir(folderURL(folder)).filePath(id), id, folder);
  if (!item) co_return GitHubClientError::of(GitHubClientError::Kind::fileNotFound).toError();
  co_return std::move(*item);
}

QCoro::Task<platform::Result<void>> LocalShinglesClient::putShingle(Shingle item, ShingleFolder folder, RequestTrigger trigger,
                                                                   RequestDeadline deadline) {
  // Not a coroutine: the remote's own task is returned, so its result or error reaches the caller
  // unchanged.
  return remote_->putShingle(std::move(item), folder, std::move(trigger), deadline);
}

QCoro::Task<platform::Result<void>> LocalShinglesClient::uploadMedia(QByteArray data, QString filename, QString id,
                                                                     ShingleFolder folder, RequestTrigger trigger,
                                                                     RequestDeadline deadline) {
  return remote_->uploadMedia(std::move(data), std::move(filename), std::move(id), folder, std::move(trigger), deadline);
}

QCoro::Task<platform::Result<void>> LocalShinglesClient::copyMedia(QString id, ShingleFolder from, ShingleFolder to,
                                                                   RequestTrigger trigger, RequestDeadline deadline) {
  // Passes only the id and the folders; media files lying in the checkout are not consulted.
  return remote_->copyMedia(std::move(id), from, to, std::move(trigger), deadline);
}

QCoro::Task<platform::Result<void>> LocalShinglesClient::deleteShingle(QString id, ShingleFolder folder, RequestTrigger trigger,
                                                                      RequestDeadline deadline) {
  return remote_->deleteShingle(std::move(id), folder, std::move(trigger), deadline);
}

QCoro::Task<platform::Result<bool>> LocalShinglesClient::moveShingle(Shingle item, QString id, ShingleFolder from,
                                                                     ShingleFolder to, RequestTrigger trigger,
                                                                     RequestDeadline deadline) {
  // Until the checkout is updated, listFolder() goes on showing the item under `from`.
  return remote_->moveShingle(std::move(item), std::move(id), from, to, std::move(trigger), deadline);
}

}  // namespace shingles
