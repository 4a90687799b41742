#include "LocalCluster.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <libpq-fe.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>

namespace localbackend {
namespace {

QString postgresBin() {
  const QByteArray configured = qgetenv("VANTRY_POSTGRES_BIN");
  return configured.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(configured);
}

// A value for postgresql.conf, in single quotes.
QString confText(QString value) { return u'\'' + value.replace(u'\'', QStringLiteral("''")) + u'\''; }

// A libpq keyword value, in single quotes.
QString connText(QString value) {
  value.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
  return u'\'' + value + u'\'';
}

bool handTo(const QString &path, const passwd *account) {
  return chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) == 0;
}

// Waits for a process that is not our child to end: on its pidfd, which
// reads ready once it has (or, without one, looking again every few ms).
bool waitForExit(pid_t pid, const QDeadlineTimer &deadline) {
  const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
  while (LocalCluster::isRunningServer(pid)) {
    if (deadline.hasExpired()) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      ::poll(&p, 1, int(std::min<qint64>(deadline.remainingTime(), 1000)));
    } else {
      QThread::msleep(5);
    }
  }
  if (fd >= 0) ::close(fd);
  return true;
}

}  // namespace

bool LocalCluster::isRunningServer(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  // "pid (name) state …": a server, and not a zombie.
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return line.contains("(postgres)") && close > 0 && close + 2 < line.size() && line[close + 2] != 'Z' &&
         line[close + 2] != 'X';
}

LocalCluster::LocalCluster(QString folder)
    : folder_(std::move(folder)),
      dataFolder_(folder_ + QStringLiteral("/postgres")),
      socketFolder_(folder_ + QStringLiteral("/postgres-socket")),
      log_(folder_ + QStringLiteral("/postgres.log")) {}

LocalCluster::~LocalCluster() { stop(); }

QString LocalCluster::sqlFolder() {
  const QByteArray configured = qgetenv("VANTRY_BACKEND_SQL");
  if (!configured.isEmpty()) return QString::fromLocal8Bit(configured);
  // Installed (share/vantry-local-backend beside bin/), copied beside the
  // program, or the checkout it was built from.
  const QString program = QCoreApplication::applicationDirPath();
  for (const QString &folder : {program + QStringLiteral("/../share/vantry-local-backend/backend"),
                                program + QStringLiteral("/backend")})
    if (QFileInfo::exists(folder + QStringLiteral("/local/host.sql"))) return QDir(folder).absolutePath();
  return QStringLiteral(VANTRY_BACKEND_SQL_FOLDER);
}

QString LocalCluster::connectionInfo() const {
  return QStringLiteral("host=%1 dbname=%2 user=postgres").arg(connText(socketFolder_), QLatin1String(kDatabase));
}

std::optional<QString> LocalCluster::run(const QStringList &command, QString *output, int timeoutMs, bool asServer) {
  QStringList argv = command;
  if (asNobody_ && asServer)
    argv = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} +
           argv;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(argv.first(), argv.mid(1));
  if (!p.waitForStarted()) return argv.first() + QStringLiteral(" did not start");
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished();
    return argv.join(u' ') + QStringLiteral(" did not finish");
  }
  const QString out = QString::fromLocal8Bit(p.readAll()).trimmed();
  if (output) *output = out;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return argv.join(u' ') + QStringLiteral(" failed: ") + out;
  return std::nullopt;
}

QString LocalCluster::logTail() const {
  QFile f(log_);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  return QStringLiteral("\nThe server's log (%1) ends:\n").arg(log_) + QString::fromLocal8Bit(all.right(2000));
}

std::optional<QString> LocalCluster::initialise() {
  // A half-made cluster (a start killed during initdb) is made again; one
  // that holds a version file is never touched.
  if (QFileInfo::exists(dataFolder_ + QStringLiteral("/PG_VERSION"))) return std::nullopt;
  QDir(dataFolder_).removeRecursively();
  if (!QDir().mkpath(dataFolder_)) return QStringLiteral("cannot make ") + dataFolder_;
  QFile::setPermissions(dataFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (asNobody_ && !handTo(dataFolder_, getpwnam("nobody"))) return QStringLiteral("cannot hand ") + dataFolder_ + QStringLiteral(" to nobody");
  if (auto e = run({postgresBin() + QStringLiteral("/initdb"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-U"),
                    QStringLiteral("postgres"), QStringLiteral("--auth=trust"),
                    QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")}))
    return e;
  // Only the socket, only for the server's account; nothing over TCP.
  QFile conf(dataFolder_ + QStringLiteral("/postgresql.conf"));
  if (!conf.open(QIODevice::WriteOnly | QIODevice::Append)) return QStringLiteral("cannot write ") + conf.fileName();
  conf.write(QStringLiteral("\n# vantry-local-backend\nlisten_addresses = ''\nunix_socket_directories = %1\n"
                            "unix_socket_permissions = 0700\nmax_connections = 40\nshared_buffers = 64MB\n")
                 .arg(confText(socketFolder_))
                 .toUtf8());
  madeNow_ = true;
  return std::nullopt;
}

std::vector<pid_t> LocalCluster::serversOn(const QString &dataFolder) {
  std::vector<pid_t> out;
  const QByteArray wanted = QFile::encodeName(dataFolder);
  for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = pid_t(entry.toLongLong(&number));
    if (!number) continue;
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
    if (!cmdline.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    if (args.size() >= 3 && args[0].endsWith("/postgres") && args[1] == "-D" && args[2] == wanted &&
        isRunningServer(pid))
      out.push_back(pid);
  }
  return out;
}

std::optional<QString> LocalCluster::stopOrphan() {
  // A server may be on its way out with its lock file already gone (a killed
  // start stopped it): it still removes its socket as it ends, which would
  // take the new server's. One a killed start was starting writes its lock
  // file and is stopped by it. The new server starts once none is left.
  const QDeadlineTimer deadline(60000);
  while (true) {
    if (auto e = stopByLockFile()) return e;
    const std::vector<pid_t> left = serversOn(dataFolder_);
    if (left.empty()) return std::nullopt;
    if (deadline.hasExpired()) return QStringLiteral("a database server on %1 did not end").arg(dataFolder_);
    waitForExit(left.front(), QDeadlineTimer(std::min<qint64>(deadline.remainingTime(), 1000)));
  }
}

std::optional<QString> LocalCluster::stopByLockFile() {
  QFile pidFile(dataFolder_ + QStringLiteral("/postmaster.pid"));
  if (!pidFile.open(QIODevice::ReadOnly)) return std::nullopt;
  const pid_t pid = pid_t(pidFile.readLine().trimmed().toLongLong());
  pidFile.close();
  // A stale file (its server gone, or only its exit status left) the server
  // clears itself as it starts.
  if (pid <= 0 || !isRunningServer(pid)) return std::nullopt;
  // The lock on the data folder says no backend serves it: this server was
  // left by one that was killed. Stopped, it writes what it was sent.
  if (auto e = run({postgresBin() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-m"),
                    QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}))
    return e;
  // pg_ctl is done when the server's lock file goes, but the server still
  // removes its socket after that: a new server started before it has ended
  // would lose its own socket to it.
  if (!waitForExit(pid, QDeadlineTimer(60000))) return QStringLiteral("the server (pid %1) did not end").arg(pid);
  return std::nullopt;
}

std::optional<QString> LocalCluster::migrate() {
  // The host's layer first (each of its statements may run again), then the tool.
  PGconn *c = PQconnectdb(
      QStringLiteral("host=%1 dbname=postgres user=postgres").arg(connText(socketFolder_)).toUtf8().constData());
  std::optional<QString> error;
  if (PQstatus(c) != CONNECTION_OK) {
    error = QString::fromUtf8(PQerrorMessage(c)).trimmed();
  } else {
    PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
    PGresult *exists =
        PQexec(c, (QStringLiteral("select 1 from pg_database where datname = '") + QLatin1String(kDatabase) + u'\'')
                      .toUtf8()
                      .constData());
    const bool has = PQresultStatus(exists) == PGRES_TUPLES_OK && PQntuples(exists) == 1;
    PQclear(exists);
    if (!has) {
      PGresult *made = PQexec(c, (QStringLiteral("create database ") + QLatin1String(kDatabase)).toUtf8().constData());
      if (PQresultStatus(made) != PGRES_COMMAND_OK) error = QString::fromUtf8(PQresultErrorMessage(made)).trimmed();
      PQclear(made);
    }
  }
  PQfinish(c);
  if (error) return error;
  c = PQconnectdb(connectionInfo().toUtf8().constData());
  QFile host(sqlFolder() + QStringLiteral("/local/host.sql"));
  if (!host.open(QIODevice::ReadOnly)) {
    PQfinish(c);
    return QStringLiteral("cannot read ") + host.fileName();
  }
  PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
  PGresult *r = PQexec(c, host.readAll().constData());
  if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
    error = host.fileName() + QStringLiteral(": ") + QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  PQclear(r);
  PQfinish(c);
  if (error) return error;
  QString output;
  if (auto e = run({QStringLiteral("bash"), sqlFolder() + QStringLiteral("/../scripts/backend-migrate"),
                    QStringLiteral("--migrations"), sqlFolder() + QStringLiteral("/migrations"), connectionInfo()},
                   &output, 600000, false))
    return QStringLiteral("the migrations failed: ") + *e;
  return std::nullopt;
}

std::optional<QString> LocalCluster::start(const std::function<void(const QString &)> &report) {
  const auto say = [&](const QString &what) {
    if (report) report(what);
  };
  // The socket's whole path must fit the kernel's limit for one.
  if (QFile::encodeName(socketFolder_).size() + 20 >= qsizetype(sizeof(sockaddr_un::sun_path)))
    return QStringLiteral("the data folder's path is too long for the database's socket (at most about %1 bytes): %2")
        .arg(sizeof(sockaddr_un::sun_path) - 40)
        .arg(folder_);
  asNobody_ = geteuid() == 0;
  const passwd *nobody = asNobody_ ? getpwnam("nobody") : nullptr;
  if (asNobody_ && !nobody)
    return QStringLiteral("running as root and there is no account \"nobody\" to run PostgreSQL as");
  if (!QDir().mkpath(socketFolder_)) return QStringLiteral("cannot make ") + socketFolder_;
  QFile::setPermissions(socketFolder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (asNobody_) {
    // The server's account must pass through the data folder and those above
    // it (never list them): a folder that keeps it out lets it pass.
    for (QString at = QDir(folder_).absolutePath(); at != QLatin1String("/"); at = QFileInfo(at).path()) {
      struct stat s {};
      const QByteArray path = QFile::encodeName(at);
      if (::stat(path.constData(), &s) != 0) return QStringLiteral("cannot read ") + at;
      if (!(s.st_mode & S_IXOTH)) {
        if (chmod(path.constData(), (s.st_mode & 07777) | S_IXOTH) != 0)
          return QStringLiteral("cannot let the server's account through ") + at;
        say(QStringLiteral("Let the account nobody, which runs the database, pass through %1").arg(at));
      }
    }
    if (!handTo(socketFolder_, nobody)) return QStringLiteral("cannot hand ") + socketFolder_ + QStringLiteral(" to nobody");
    QFile(log_).open(QIODevice::WriteOnly | QIODevice::Append);
    if (!handTo(log_, nobody)) return QStringLiteral("cannot hand ") + log_ + QStringLiteral(" to nobody");
  }
  if (!QFileInfo::exists(dataFolder_ + QStringLiteral("/PG_VERSION")))
    say(QStringLiteral("Making the database (first start)"));
  if (auto e = initialise()) return e;
  if (auto e = stopOrphan()) return QStringLiteral("a database server left running could not be stopped: ") + *e;
  if (auto e = run({postgresBin() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-l"),
                    log_, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("start")}))
    return *e + logTail();
  running_ = true;
  say(QStringLiteral("Bringing the database up to date"));
  if (auto e = migrate()) {
    stop();
    return e;
  }
  return std::nullopt;
}

void LocalCluster::stop() {
  if (!running_) return;
  if (auto e = run({postgresBin() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-m"),
                    QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")}))
    qWarning().noquote() << "vantry-local-backend: the database server did not stop:" << *e;
  running_ = false;
}

}  // namespace localbackend
