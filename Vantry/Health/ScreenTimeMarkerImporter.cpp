/*
 * Imports screen-time marker files from the group container into the verification calendar, one
 * record per file. importPendingMarkers() selects files by name prefix, and importMarker() reads,
 * decodes, stores and then removes each one. Removal comes last, so a marker that cannot be read
 * or decoded stays on disk and is tried again on the next call. The record id is derived from the
 * file itself, which is how a repeated import recognises its earlier record.
 */
#include "ScreenTimeMarkerImporter.h"

#include "Account/AuthManager.h"
#include "Habits/VerificationCalendarStore.h"

#include "platform/core/Calendar.h"
#include "platform/core/Hash.h"
#include "platform/core/Log.h"
#include "platform/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantry {
namespace {
std::unique_ptr<ScreenTimeMarkerImporter> &sharedScreenTimeMarkerImporter() {
  static std::unique_ptr<ScreenTimeMarkerImporter> instance;
  return instance;
}

void say(const QString &line) { platform::logInfo(QStringLiteral("[ScreenTimeMarkerImporter] ") + line); }

// The whole of a regular file no larger than the marker limit; a symlink, a
// FIFO or a device is refused without blocking on it.
std::optional<QByteArray> readMarkerFile(const QString &path, QString *error) {
  const QByteArray native = QFile::encodeName(path);
  // O_NOFOLLOW makes the open fail when the last path component is a symlink, O_NONBLOCK keeps a
  // FIFO without a writer from stalling it, and O_CLOEXEC keeps the descriptor out of programs
  // started meanwhile.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
  }
  // Closes the descriptor on every return below, early ones included.
  const auto closer = std::unique_ptr<int, void (*)(int *)>(new int(fd), [](int *f) {
    ::close(*f);
    delete f;
  });
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer holds for the very file being read even
  // if the name is replaced in between.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = QStringLiteral("not a regular file");
    return std::nullopt;
  }
  if (st.st_size > ScreenTimeMarkerImporter::kMaxMarkerBytes) {
    *error = QStringLiteral("file larger than %1 bytes").arg(ScreenTimeMarkerImporter::kMaxMarkerBytes);
    return std::nullopt;
  }
  QByteArray bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data arrived; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = QString::fromLocal8Bit(std::strerror(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, n);
    // The size is checked again because the file can grow after fstat(). This bounds memory too:
    // the array passes the limit by at most one buffer, 8192 bytes, before the read is given up.
    if (bytes.size() > ScreenTimeMarkerImporter::kMaxMarkerBytes) {
      *error = QStringLiteral("file larger than %1 bytes").arg(ScreenTimeMarkerImporter::kMaxMarkerBytes);
      return std::nullopt;
    }
  }
  return bytes;
}
}  // namespace

// All three fields must be present with the right JSON type; nothing is defaulted or converted.
// Each failure writes a reason through error, which therefore must not be null.
std::optional<ScreenTimeVerificationMarker> ScreenTimeVerificationMarker::decode(const QByteArray &json, QString *error) {
  QJsonParseError parse{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
  if (parse.error != QJsonParseError::NoError || !doc.isObject()) {
    *error = QStringLiteral("not a JSON object");
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  const QJsonValue timestamp = o.value(QStringLiteral("timestamp"));
  const QJsonValue dateString = o.value(QStringLiteral("dateString"));
  const QJsonValue withinLimit = o.value(QStringLiteral("withinLimit"));
  if (!timestamp.isDouble()) {
    *error = QStringLiteral("\"timestamp\" is missing or not a number");
    return std::nullopt;
  }
  if (!dateString.isString()) {
    *error = QStringLiteral("\"dateString\" is missing or not a string");
    return std::nullopt;
  }
  if (!withinLimit.isBool()) {
    *error = QStringLiteral("\"withinLimit\" is missing or not a Boolean");
    return std::nullopt;
  }
  ScreenTimeVerificationMarker m;
  m.timestamp = platform::Date::fromReferenceSeconds(timestamp.toDouble());
  m.dateString = dateString.toString();
  m.withinLimit = withinLimit.toBool();
  return m;
}

ScreenTimeMarkerImporter &ScreenTimeMarkerImporter::shared() {
  auto &p = sharedScreenTimeMarkerImporter();
  if (!p) p = std::make_unique<ScreenTimeMarkerImporter>();
  return *p;
}
// References taken from shared() earlier dangle after this; the next shared() call builds a new
// importer.
void ScreenTimeMarkerImporter::resetSharedForTesting() { sharedScreenTimeMarkerImporter().reset(); }

// The same name and bytes give the same id on every run. The name is part of the digest, so two
// files with equal content still become two records.
QString ScreenTimeMarkerImporter::markerRecordId(const QString &fileName, const QByteArray &bytes) {
  const QByteArray digest = platform::Hash::sha256(QByteArrayLiteral("vantry.") + fileName.toUtf8() + bytes);
  return platform::Hash::uuidTextFromDigest(digest, 5, true, false);
}

void ScreenTimeMarkerImporter::importPendingMarkers() {
  const QString container = platform::Paths::screenTimeGroupDir();
  if (!QFileInfo(container).isDir()) {
    say(QStringLiteral("No App Group container: ") + QLatin1String(kGroup));
    return;
  }
  const QString folder = container + QStringLiteral("/verification_markers");
  const QFileInfo folderInfo(folder);
  // A missing folder just means there is nothing to import, so it ends silently. exists() follows
  // links and is false for a dangling symlink too; the isSymLink() test sends that case on to the
  // "not a directory" message.
  if (!folderInfo.exists() && !folderInfo.isSymLink()) return;
  QDir dir(folder);
  if (!folderInfo.isDir() || !dir.isReadable()) {
    say(QStringLiteral("Failed to read marker directory: ") +
        (folderInfo.isDir() ? QStringLiteral("permission denied") : QStringLiteral("not a directory")));
    return;
  }
  // QDir::System also lists FIFOs, devices and broken links, so such an entry with the marker
  // prefix gets a logged refusal instead of being passed over unseen. The list is complete before
  // the loop starts, so deleting files does not disturb it.
  const QStringList names = dir.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
  int kept = 0;
  for (const QString &name : names) {
    if (!name.startsWith(QLatin1String(kPrefix))) continue;
    ++kept;
    // Read again for each file, so a marker goes to the user id current at that moment; with none
    // it is the empty string.
    const QString userId = AuthManager::shared().currentUserId.get().value_or(QString());
    importMarker(dir.filePath(name), userId);
  }
  if (kept > 0) say(QStringLiteral("Imported %1 marker(s).").arg(kept));
}

void ScreenTimeMarkerImporter::importMarker(const QString &path, const QString &userId) {
  const QString name = QFileInfo(path).fileName();
  // Returns nothing, so "return fail(...)" logs the reason and leaves importMarker() in one step.
  const auto fail = [&](const QString &why) { say(QStringLiteral("Failed to import marker ") + name + QStringLiteral(": ") + why); };
  QString error;
  const std::optional<QByteArray> bytes = readMarkerFile(path, &error);
  if (!bytes) return fail(error);
  const std::optional<ScreenTimeVerificationMarker> marker = ScreenTimeVerificationMarker::decode(*bytes, &error);
  if (!marker) return fail(error);

  VerificationRecord record;
  record.id = QUuid::fromString(markerRecordId(name, *bytes));
  // The record is dated by the marker's day, not by its timestamp field; a dateString that does
  // not read as a day key gives the current time.
  record.timestamp = platform::Calendar::dateFromDayKey(marker->dateString).value_or(platform::Clock::now());
  record.taskDescription = QStringLiteral("Screen time: ") +
                           (marker->withinLimit ? QStringLiteral("under limit") : QStringLiteral("exceeded"));
  record.isVerified = marker->withinLimit;
  record.aiResponse = marker->withinLimit ? QStringLiteral("Automatic screen time verification")
                                          : QStringLiteral("Screen time exceeded threshold");

  // A marker whose file outlived its import (a failed delete) is not stored twice.
  VerificationCalendarStore &store = VerificationCalendarStore::shared();
  // Must come before the search below, which has to run over this user's records to find an
  // earlier import.
  store.loadForUser(userId);
  const auto &held = store.records.get();
  const bool known = std::any_of(held.begin(), held.end(), [&](const VerificationRecord &r) { return r.id == record.id; });
  if (!known) {
    store.addRecordForUser(record, userId);
    say(QStringLiteral("Screen time ") + (marker->withinLimit ? QStringLiteral("verified") : QStringLiteral("exceeded")) +
        QStringLiteral(" for ") + marker->dateString);
  }
  // Reached for a known record as well, so a file left over from an earlier import is cleared now.
  // If removal fails again, it is only logged, and the next call finds the same id and retries
  // just the delete.
  QFile file(path);
  if (!file.remove()) fail(file.errorString());
}

}  // namespace vantry
