/*
 * Keeps two optional values in one file as length-prefixed entries behind a magic line, with a
 * last good copy in the same format. Reading maps the file and decodes it into values that point
 * into the mapping, so a result from a file must stay alive while its contents are used. Writing
 * hands DurableFile either pieces from memory or an open descriptor to copy. While the main file
 * is absent, reading and signatures turn to the two raw files of the legacy folder, which save()
 * removes after it has succeeded.
 */
#include "ProviderConfigurationStore.h"

#include "extension/linux/DurableFile.h"

#include "platform/core/DocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vantry {
namespace provider_configuration_detail {

// "sievegate-configuration 1\n", then per key "<key> <length>\n<bytes>\n", or
// "<key> -\n" when absent. Every length is checked, so a file cut short or
// changed by hand reads as unreadable, never as a smaller configuration.
constexpr const char *kMagic = "sievegate-configuration 1\n";
// The order is part of the format: encode, write and decodeContents all take index 0 first. The
// names also serve as file names in the legacy folder, so renaming or swapping them makes existing
// files undecodable.
constexpr const char *kKeys[2] = {"blockSet", "enforcedLists"};

// The line that opens an entry: "<key> <length>\n", or "<key> -\n" when absent.
QByteArray entryHead(const char *key, const std::optional<QByteArray> &value) {
  // A present but empty value gives "blockSet 0\n" and an absent one "blockSet -\n", so the two
  // stay distinct after a round trip.
  return QByteArray(key) + ' ' + (value ? QByteArray::number(value->size()) : QByteArray("-")) + '\n';
}

void appendEntry(QByteArray &out, const char *key, const std::optional<QByteArray> &value) {
  out += entryHead(key, value);
  if (!value) return;
  out += *value;
  out += '\n';
}

// `view`: the value refers to `bytes` instead of copying it.
bool readEntry(const QByteArray &bytes, qsizetype &at, const char *key, std::optional<QByteArray> &value, bool view) {
  const QByteArray prefix = QByteArray(key) + ' ';
  // mid() clamps to the end of the data, so a position at or near the end yields a short array
  // that fails the comparison.
  if (!bytes.mid(at, prefix.size()).startsWith(prefix)) return false;
  at += prefix.size();
  const qsizetype end = bytes.indexOf('\n', at);
  if (end < 0) return false;
  const QByteArray length = bytes.mid(at, end - at);
  at = end + 1;
  // An absent value has no body and no closing newline, matching the early return in appendEntry,
  // so `at` already stands on the next entry.
  if (length == "-") {
    value.reset();
    return true;
  }
  bool ok = false;
  const qlonglong n = length.toLongLong(&ok);
  // The bound leaves room for the closing newline: with 10 bytes left, n may be at most 9. With
  // nothing left the limit is -1, so even n = 0 is refused before bytes[] is touched.
  if (!ok || n < 0 || n > bytes.size() - at - 1 || bytes[at + qsizetype(n)] != '\n') return false;
  // A view owns nothing: the memory under `bytes` has to outlive it, which readFile ensures by
  // moving the mapping into the result.
  value = view ? QByteArray::fromRawData(bytes.constData() + at, qsizetype(n)) : bytes.mid(at, qsizetype(n));
  at += qsizetype(n) + 1;
  return true;
}

std::optional<ProviderConfigurationStore::Signature> statSignature(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  ProviderConfigurationStore::Signature s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modifiedNs = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  // Tools that copy or restore timestamps can set the modification time but not the change time,
  // so an edit that keeps size and modification time still alters the signature.
  s.changedNs = (long long)st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
  return s;
}

// A whole file, mapped rather than copied: a large configuration is read
// once, piece by piece, and its pages given back as they are done with
// (ProviderConfigurationStore::releasePages). An error text when it exists
// but cannot be read.
std::optional<QByteArray> mapFile(const QString &path, QString &error, std::shared_ptr<const void> &keep) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return std::nullopt;
  }
  const std::size_t size = std::size_t(st.st_size);
  // mmap refuses a zero length, so an empty file returns an empty array and leaves `keep` null.
  // decodeContents then rejects it for lacking the magic line, while an empty legacy file counts
  // as a present, empty value.
  if (size == 0) {
    ::close(fd);
    return QByteArray();
  }
  void *data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  // Saved before close() can overwrite it. The mapping stays valid after the descriptor is closed.
  const int mapError = errno;
  ::close(fd);
  if (data == MAP_FAILED) {
    error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(mapError));
    return std::nullopt;
  }
  ::madvise(data, size, MADV_SEQUENTIAL);
  // Unmaps when the last copy of the pointer goes. The array returned below does not hold one, so
  // the caller must keep `keep` as long as the bytes.
  keep = std::shared_ptr<const void>(data, [size](const void *p) { ::munmap(const_cast<void *>(p), size); });
  return QByteArray::fromRawData(static_cast<const char *>(data), qsizetype(size));
}

// Whether the file at `path` holds exactly the bytes of the open file, read
// in steps (nothing of either is mapped).
bool sameBytes(int fd, const QString &path) {
  const int other = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  // A last good copy that is missing or cannot be opened counts as different, which makes the
  // caller write a new one.
  if (other < 0) return false;
  struct stat a {}, b {};
  bool same = ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && a.st_size == b.st_size;
  std::vector<char> x(std::size_t(1) << 20), y(x.size());
  for (off_t at = 0; same && at < a.st_size;) {
    const ssize_t n = ::pread(fd, x.data(), x.size(), at);
    // Asks the second file for exactly the n bytes the first gave, so a short read, an error or an
    // early end counts as a difference. pread() also leaves the offset of `fd` unmoved for the
    // copy that may follow.
    const ssize_t m = n > 0 ? ::pread(other, y.data(), std::size_t(n), at) : -1;
    same = n > 0 && m == n && std::memcmp(x.data(), y.data(), std::size_t(n)) == 0;
    at += n;
  }
  ::close(other);
  return same;
}

// For blockSet "ab" and no enforcedLists, `at` goes from 26 (after the magic) to 40 (after
// "blockSet 2\nab\n") to 56 (after "enforcedLists -\n"), which must be the size of the file: bytes
// left over make it undecodable.
std::optional<ProviderConfigurationStore::Contents> decodeContents(const QByteArray &bytes, bool view) {
  if (!bytes.startsWith(kMagic)) return std::nullopt;
  qsizetype at = qsizetype(std::strlen(kMagic));
  ProviderConfigurationStore::Contents c;
  if (!readEntry(bytes, at, kKeys[0], c.blockSet, view)) return std::nullopt;
  if (!readEntry(bytes, at, kKeys[1], c.enforcedLists, view)) return std::nullopt;
  if (at != bytes.size()) return std::nullopt;
  return c;
}

}  // namespace provider_configuration_detail

namespace pcs = provider_configuration_detail;

// The three paths are built from stateDir_, which works because the class declares stateDir_ first
// and members are initialised in declaration order.
ProviderConfigurationStore::ProviderConfigurationStore(QString stateDir)
    : stateDir_(std::move(stateDir)),
      path_(QDir(stateDir_).filePath(QStringLiteral("provider-configuration.bin"))),
      legacyDir_(QDir(stateDir_).filePath(QStringLiteral("provider-configuration"))),
      lastGoodPath_(QDir(stateDir_).filePath(QStringLiteral("provider-configuration.last-good.bin"))) {}

// Must give the same bytes as the pieces write() passes on, since decodeContents reads both.
QByteArray ProviderConfigurationStore::encode(const Contents &contents) {
  QByteArray out(pcs::kMagic);
  pcs::appendEntry(out, pcs::kKeys[0], contents.blockSet);
  pcs::appendEntry(out, pcs::kKeys[1], contents.enforcedLists);
  return out;
}

std::optional<ProviderConfigurationStore::Contents> ProviderConfigurationStore::decode(const QByteArray &bytes) {
  return pcs::decodeContents(bytes, false);
}

void ProviderConfigurationStore::releasePages(const ReadResult &read, const char *from, const char *to) {
  // MADV_DONTNEED on ordinary heap memory would turn the bytes into zeros, so a result without
  // mappings is left alone.
  if (read.mappings.empty() || to <= from) return;
  const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
  // Rounds inward to whole pages, because the pages at the edges may hold bytes still in use. With
  // 4096-byte pages, 5000 to 13000 becomes 8192 to 12288, which is one page.
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
  // A private file mapping reads the file again if touched later; nothing is lost.
  if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

std::optional<ProviderConfigurationStore::Signature> ProviderConfigurationStore::signature() const {
  if (auto s = pcs::statSignature(path_)) return s;
  // The older form: its two files, folded into one signature.
  auto a = pcs::statSignature(QDir(legacyDir_).filePath(QLatin1String(pcs::kKeys[0])));
  auto b = pcs::statSignature(QDir(legacyDir_).filePath(QLatin1String(pcs::kKeys[1])));
  if (!a && !b) return std::nullopt;
  Signature s = a.value_or(Signature{});
  if (b) {
    // The result only serves for comparison. The factors keep the files from cancelling out, as
    // equal times would under a plain XOR, and make order count: sizes 3 and 5 give 3000014, sizes
    // 5 and 3 give 5000018.
    s.inode ^= b->inode * 31;
    s.size = s.size * 1000003 + b->size;
    s.modifiedNs ^= b->modifiedNs * 7;
    s.changedNs ^= b->changedNs * 7;
  }
  return s;
}

ProviderConfigurationStore::ReadResult ProviderConfigurationStore::readFile(const QString &path) const {
  using Status = ReadResult::Status;
  ReadResult r;
  if (!QFile::exists(path)) return r;
  std::shared_ptr<const void> mapping;
  const auto bytes = pcs::mapFile(path, r.error, mapping);
  if (!bytes) {
    r.status = Status::unreadable;
    // A failed open or map says nothing about the content, so save() does not move such a file
    // aside.
    r.transient = true;
    return r;
  }
  auto contents = pcs::decodeContents(*bytes, true);
  if (mapping) r.mappings.push_back(std::move(mapping));
  if (!contents) {
    r.status = Status::unreadable;
    r.error = path + QStringLiteral(": not a configuration this daemon wrote (cut short or changed)");
    return r;
  }
  r.status = Status::read;
  r.contents = std::move(*contents);
  return r;
}

ProviderConfigurationStore::ReadResult ProviderConfigurationStore::readLastGood() const { return readFile(lastGoodPath_); }

// Goes by existence alone: the copy may still fail to decode in readLastGood().
bool ProviderConfigurationStore::hasLastGood() const { return QFile::exists(lastGoodPath_); }

bool ProviderConfigurationStore::keepLastGood(const Contents &contents, QString *error) {
  // Nothing to keep counts as success and leaves the earlier copy as it is; save() with both
  // values absent is what removes it.
  if (!contents.blockSet && !contents.enforcedLists) return true;
  return write(lastGoodPath_, contents, error);
}

bool ProviderConfigurationStore::keepFileAsLastGood(const Signature &expected, QString *error) {
  // Opened before the checks, so that comparing and copying work on one inode even if the path is
  // replaced meanwhile. With only the legacy form on disk this fails and returns false.
  const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path_ + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  const std::unique_ptr<int, void (*)(int *)> closing(new int(fd), [](int *f) {
    ::close(*f);
    delete f;
  });
  struct stat st {};
  // Both the path and the descriptor are checked: if a save replaced the file right after open(),
  // the path could match `expected` while the descriptor still holds the older inode.
  if (::fstat(fd, &st) != 0 || pcs::statSignature(path_) != std::optional(expected) || st.st_ino != expected.inode)
    return true;  // a newer file: its own load keeps it
  if (pcs::sameBytes(fd, lastGoodPath_)) return true;
  const QString failed = platform::DurableFile::replaceCopying(lastGoodPath_, fd, 0600);
  if (error) *error = failed;
  return failed.isEmpty();
}

ProviderConfigurationStore::ReadResult ProviderConfigurationStore::read() const {
  using Status = ReadResult::Status;
  // An existing main file settles the answer even when unreadable; falling through to the legacy
  // folder would bring back an older configuration.
  if (QFile::exists(path_)) return readFile(path_);
  ReadResult r;
  // Until the first save, what an older daemon kept.
  std::optional<QByteArray> *targets[2] = {&r.contents.blockSet, &r.contents.enforcedLists};
  for (int i = 0; i < 2; ++i) {
    const QString file = QDir(legacyDir_).filePath(QLatin1String(pcs::kKeys[i]));
    if (!QFile::exists(file)) continue;
    std::shared_ptr<const void> mapping;
    *targets[i] = pcs::mapFile(file, r.error, mapping);
    if (mapping) r.mappings.push_back(std::move(mapping));
    // The first value may already be filled when the second file fails, so contents count only
    // when the status is read.
    if (!*targets[i]) {
      r.status = Status::unreadable;
      r.transient = true;
      return r;
    }
    r.status = Status::read;
  }
  return r;
}

bool ProviderConfigurationStore::write(const QString &path, const Contents &contents, QString *error) {
  // Written in pieces: the lists of a million names are not copied first.
  const QByteArray heads[2] = {pcs::entryHead(pcs::kKeys[0], contents.blockSet),
                               pcs::entryHead(pcs::kKeys[1], contents.enforcedLists)};
  // An absent value gives empty views for its bytes and its newline, while a present but empty one
  // still gets the newline that readEntry demands.
  const auto value = [](const std::optional<QByteArray> &v) { return v ? QByteArrayView(*v) : QByteArrayView(); };
  const auto end = [](const std::optional<QByteArray> &v) { return v ? QByteArrayView("\n") : QByteArrayView(); };
  const QString failed = platform::DurableFile::replace(path,
                                                        {QByteArrayView(pcs::kMagic), heads[0], value(contents.blockSet),
                                                         end(contents.blockSet), heads[1], value(contents.enforcedLists),
                                                         end(contents.enforcedLists)},
                                                        0600);
  if (error) *error = failed;
  return failed.isEmpty();
}

bool ProviderConfigurationStore::save(const Contents &contents, QString *error) {
  QString why;
  const auto fail = [&](QString text) {
    if (error) *error = std::move(text);
    return false;
  };
  if (!QDir().mkpath(stateDir_)) return fail(stateDir_ + QStringLiteral(": cannot create the folder"));
  // A file this daemon cannot decode is kept aside, never overwritten unseen.
  if (QFile::exists(path_)) {
    const ReadResult current = read();
    if (current.status == ReadResult::Status::unreadable && !current.transient) platform::DocumentStore::moveAside(path_, platform::store_limits::filterBlockSet);
  }
  if (!contents.blockSet && !contents.enforcedLists) {
    // The last good copy goes too, or a later fallback would bring back what was just removed.
    for (const QString &file : {path_, lastGoodPath_})
      if (QFile::exists(file) && !QFile::remove(file)) return fail(file + QStringLiteral(": cannot remove it"));
    why = platform::DurableFile::syncDirectory(stateDir_);
  } else {
    // The returned bool is not needed: `why` is non-empty exactly when the write failed.
    write(path_, contents, &why);
  }
  // Leaving here keeps the legacy folder, so a first save that fails does not cost the older
  // configuration.
  if (!why.isEmpty()) return fail(why);
  // The older form is gone once the new one holds the configuration.
  if (QFileInfo::exists(legacyDir_)) QDir(legacyDir_).removeRecursively();
  return true;
}

}  // namespace vantry
