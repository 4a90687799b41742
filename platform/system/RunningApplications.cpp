/*
 * Takes one snapshot of /proc, keeping the entries owned by the current real user id. Processes
 * may exit during the walk, so entries that can no longer be read are skipped.
 */
#include "RunningApplications.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QStringList runningExecutableNames() {
  QStringList names;
  const uid_t me = getuid();
  const QString proc = QStringLiteral("/proc");
  const QStringList entries = QDir(proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString &entry : entries) {
    bool numeric = false;
    entry.toLongLong(&numeric);
    if (!numeric) continue;
    const QString dir = proc + QLatin1Char('/') + entry;
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != me) continue;
    // A deleted executable (an update replaced it) reads "<path> (deleted)".
    QString target = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
    // The suffix is 10 characters with its leading space, so "/usr/bin/foo (deleted)" yields "foo"
    // below.
    if (target.endsWith(QLatin1String(" (deleted)"))) target.chop(10);
    QString name = QFileInfo(target).fileName();
    // An unreadable link leaves the target empty. The kernel cuts comm to 15 characters, so a long
    // name comes back shortened.
    if (name.isEmpty()) {
      QFile comm(dir + QStringLiteral("/comm"));
      if (comm.open(QIODevice::ReadOnly)) name = QString::fromUtf8(comm.readAll()).trimmed();
    }
    if (!name.isEmpty()) names << name;
  }
  return names;
}

}  // namespace platform
