/*
 * Keeps the filter service's configuration as flag files whose presence is the value, and checks
 * activation's owner record against the current account. save() refuses to write until
 * isActivated() agrees, while load() and remove() work without that check. The order in which
 * flags change matters, because each is a separate file and a failure can leave a change half
 * made. system() supplies the systemd back end.
 */
#include "FilterService.h"

#include "FilterServiceSystemd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

const char *const kInstalled = "installed";
const char *const kEnabled = "enabled";
const char *const kOnDemand = "on-demand";

// Removing a flag that is not there succeeds, so clearing can be repeated. Setting one leaves an
// empty file, whose contents are not read by load().
bool setFlag(const QString &folder, const char *name, bool on, QString *error) {
  const QString path = folder + QLatin1Char('/') + QLatin1String(name);
  if (!on) {
    if (QFile::exists(path) && !QFile::remove(path)) {
      *error = QStringLiteral("Could not remove %1").arg(path);
      return false;
    }
    return true;
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *error = QStringLiteral("Could not write %1: %2").arg(path, f.errorString());
    return false;
  }
  return true;
}

}  // namespace

FilterService::~FilterService() = default;

bool FilterService::isActivated() const {
  const QByteArray folder = QFile::encodeName(paths_.configurationDirectory());
  // Creating and removing flags takes write and search permission on the folder itself, so both
  // are asked for.
  if (::access(folder.constData(), W_OK | X_OK) != 0 || earlierOwnerOfThisUid()) return false;
  // An older activation's file names the uid alone: the daemon takes it only
  // once completed with the account (at the upgrade); one still bare needs
  // activation again.
  QFile f(paths_.ownerFile);
  // An owner file that cannot be opened is no objection: the folder's permissions have already
  // decided.
  if (!f.open(QIODevice::ReadOnly)) return true;
  const QList<QByteArray> lines = f.read(4096).split('\n');
  // For uid 1000, a file holding only "1000" splits into one line, or two with a final newline,
  // and gives false. With "1000", a name and a home on lines of their own there are three, and it
  // passes.
  return lines[0].trimmed() != QByteArray::number(::getuid()) || (lines.size() >= 3 && !lines[1].isEmpty());
}

std::optional<QString> FilterService::earlierOwnerOfThisUid() const {
  QFile f(paths_.ownerFile);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> lines = f.read(4096).split('\n');
  // An older activation kept the uid alone: nothing to compare.
  if (lines.size() < 3 || lines[1].isEmpty() || lines[0].trimmed() != QByteArray::number(::getuid())) return std::nullopt;
  const passwd *me = ::getpwuid(::getuid());
  // Name and home must both match. A uid without a passwd entry, or an account whose home has
  // changed, is reported as an earlier owner.
  if (me && lines[1] == me->pw_name && lines[2] == me->pw_dir) return std::nullopt;
  return QString::fromUtf8(lines[1]);
}

bool FilterService::load(std::optional<FilterServiceConfig> *config, QString *error) const {
  const QString folder = paths_.configurationDirectory();
  const QFileInfo info(folder);
  // Cleared before any return, so the caller does not see a stale configuration after a failure or
  // when none is installed.
  config->reset();
  if (!info.exists()) return true;  // never activated: nothing installed
  if (!info.isDir() || !info.isReadable()) {
    *error = QStringLiteral("Cannot read %1").arg(folder);
    return false;
  }
  const QDir dir(folder);
  // The installed flag governs the other two: without it they are ignored, and no configuration is
  // reported.
  if (!dir.exists(QLatin1String(kInstalled))) return true;
  *config = FilterServiceConfig{dir.exists(QLatin1String(kEnabled)), dir.exists(QLatin1String(kOnDemand))};
  return true;
}

bool FilterService::save(const FilterServiceConfig &config, QString *error) {
  if (!isActivated()) {
    *error = QStringLiteral("The filter service is not activated for this user");
    return false;
  }
  const QString folder = paths_.configurationDirectory();
  // On demand goes first when switching off and last when switching on: the
  // unit starts at boot only while it is set.
  if (!config.onDemand && !setFlag(folder, kOnDemand, false, error)) return false;
  // The first failure ends the chain, and flags already changed stay changed. When on demand is
  // off, the last call finds its file already gone and succeeds.
  return setFlag(folder, kInstalled, true, error) && setFlag(folder, kEnabled, config.enabled, error) &&
         setFlag(folder, kOnDemand, config.onDemand, error);
}

bool FilterService::remove(QString *error) {
  const QString folder = paths_.configurationDirectory();
  // The installed flag goes last, so after a failure partway load() still finds a configuration
  // and the removal can be tried again.
  return setFlag(folder, kOnDemand, false, error) && setFlag(folder, kEnabled, false, error) &&
         setFlag(folder, kInstalled, false, error);
}

std::unique_ptr<FilterService> FilterService::system() {
  return std::make_unique<FilterServiceSystemd>(FilterServicePaths{}, QDBusConnection::systemBus(),
                                                QStringLiteral("sievegate.service"));
}

}  // namespace platform
