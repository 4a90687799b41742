/*
 * Runs a throw-away PostgreSQL server in a temporary folder through its command line tools and
 * talks to it with libpq over a Unix socket. start() has to succeed before connect() or
 * createDatabase(), because it sets the socket folder both depend on, and it marks the server as
 * running so that the destructor stops it. A new database gets host.sql loaded, while the
 * migrations are just listed for the caller to apply. Most steps report failure as an optional
 * text, where nullopt means success.
 */
#include "PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backend_testing {
namespace {

// An unset and an empty variable both lead to the default folder.
QString postgresBin() {
  const QByteArray configured = qgetenv("VANTRY_POSTGRES_BIN");
  return configured.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : QString::fromLocal8Bit(configured);
}

QString connError(pg_conn *c) { return QString::fromUtf8(PQerrorMessage(c)).trimmed(); }

}  // namespace

// libpq wants PQfinish for a failed connection too, so the pointer is tested and not the status.
PgConnection::~PgConnection() {
  if (conn_) PQfinish(conn_);
}

bool PgConnection::ok() const { return conn_ && PQstatus(conn_) == CONNECTION_OK; }

// Rows are dropped; use query() to read them. The error text belongs to the result, so it is
// copied before PQclear.
std::optional<QString> PgConnection::exec(const QString &sql) {
  PGresult *r = PQexec(conn_, sql.toUtf8().constData());
  const ExecStatusType status = PQresultStatus(r);
  std::optional<QString> error;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
    error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
  PQclear(r);
  return error;
}

// The file goes to the server as one string, which PostgreSQL runs as a single transaction unless
// the file has transaction commands of its own. An error halfway then undoes the statements before
// it.
std::optional<QString> PgConnection::execFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("cannot read ") + path;
  if (auto e = exec(QString::fromUtf8(f.readAll()))) return path + QStringLiteral(": ") + *e;
  return std::nullopt;
}

// Unlike exec(), this takes nothing but a row set as success. On failure the rows are empty; on
// success *error is left untouched, so callers pass in an empty string.
std::vector<std::vector<std::optional<QString>>> PgConnection::query(const QString &sql, QString *error) {
  std::vector<std::vector<std::optional<QString>>> rows;
  PGresult *r = PQexec(conn_, sql.toUtf8().constData());
  if (PQresultStatus(r) != PGRES_TUPLES_OK) {
    if (error) *error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    return rows;
  }
  // PQgetvalue gives an empty string for SQL null as well, so PQgetisnull is what keeps null
  // (nullopt) apart from empty text.
  for (int i = 0; i < PQntuples(r); ++i) {
    std::vector<std::optional<QString>> row;
    for (int j = 0; j < PQnfields(r); ++j)
      row.push_back(PQgetisnull(r, i, j) ? std::nullopt : std::optional(QString::fromUtf8(PQgetvalue(r, i, j))));
    rows.push_back(std::move(row));
  }
  PQclear(r);
  return rows;
}

// First column of the first row. No rows and SQL null both give an empty string, and a failure
// comes back as text starting with "error: ".
QString PgConnection::value(const QString &sql) {
  QString error;
  const auto rows = query(sql, &error);
  if (!error.isEmpty()) return QStringLiteral("error: ") + error;
  if (rows.empty() || rows[0].empty()) return {};
  return rows[0][0].value_or(QString());
}

// Immediate mode skips the orderly shutdown, as the data is not kept. Waiting with -w has the
// server gone before home_ is destroyed after this body.
PostgresCluster::~PostgresCluster() {
  if (running_) run({postgresBin() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder_,
                     QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
}

std::optional<QString> PostgresCluster::run(const QStringList &command, QString *output) {
  QStringList argv = command;
  // With this prefix argv.first() is runuser, so that is the program started and named if it does
  // not start.
  if (asNobody_) argv = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("nobody"),
                                    QStringLiteral("--")} + argv;
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(argv.first(), argv.mid(1));
  if (!p.waitForStarted()) return argv.first() + QStringLiteral(" did not start");
  p.waitForFinished(120000);
  const QString out = QString::fromLocal8Bit(p.readAll());
  if (output) *output = out;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return argv.join(u' ') + QStringLiteral(" failed:\n") + out;
  return std::nullopt;
}

std::optional<QString> PostgresCluster::start() {
  if (!home_.isValid()) return QStringLiteral("no temporary folder");
  dataFolder_ = home_.filePath(QStringLiteral("data"));
  socketFolder_ = home_.filePath(QStringLiteral("socket"));
  QDir().mkpath(socketFolder_);
  // PostgreSQL refuses to run as root. This must be set before the first run(), which reads it to
  // choose the account.
  asNobody_ = geteuid() == 0;
  if (asNobody_) {
    const passwd *nobody = getpwnam("nobody");
    if (!nobody) return QStringLiteral("running as root and there is no account \"nobody\" to run PostgreSQL as");
    // The server's account must reach its folders; nobody else is let in.
    chmod(home_.path().toLocal8Bit().constData(), 0711);
    // Made here because chown needs it to exist; initdb accepts an existing folder if it is empty.
    QDir().mkpath(dataFolder_);
    for (const QString &folder : {dataFolder_, socketFolder_})
      if (chown(folder.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0)
        return QStringLiteral("cannot hand ") + folder + QStringLiteral(" to nobody");
  }
  if (auto e = run({postgresBin() + QStringLiteral("/initdb"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-U"),
                    QStringLiteral("postgres"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                    QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("--no-sync")}))
    return e;
  // Unix socket only, in a folder only the server's account may enter; a
  // throw-away cluster needs no durability.
  const QString options = QStringLiteral(
                              "-c listen_addresses='' -c unix_socket_directories='%1' -c unix_socket_permissions=0700 "
                              "-c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=20 "
                              "-c shared_buffers=64MB")
                              .arg(socketFolder_);
  const QString log = home_.filePath(QStringLiteral("server.log"));
  // home_ stays root's with mode 0711, so nobody cannot create a file in it. The empty log is made
  // first and handed over.
  if (asNobody_) {
    QFile(log).open(QIODevice::WriteOnly);
    const passwd *nobody = getpwnam("nobody");
    if (chown(log.toLocal8Bit().constData(), nobody->pw_uid, nobody->pw_gid) != 0)
      return QStringLiteral("cannot hand the server log to nobody");
  }
  // With -w, pg_ctl returns once the server takes connections, so connect() can follow at once. If
  // startup fails, the cause is mostly in the server log, which is added to the error.
  if (auto e = run({postgresBin() + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dataFolder_, QStringLiteral("-l"), log,
                    QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")})) {
    QFile f(log);
    f.open(QIODevice::ReadOnly);
    return *e + QString::fromLocal8Bit(f.readAll());
  }
  running_ = true;
  return std::nullopt;
}

// Returns an object even when connecting failed, so check ok() before use. A host starting with a
// slash is taken by libpq as a socket folder. The empty notice processor keeps server notices off
// stderr.
std::unique_ptr<PgConnection> PostgresCluster::connect(const QString &database) {
  const QByteArray info = QStringLiteral("host='%1' dbname='%2' user=postgres").arg(socketFolder_, database).toUtf8();
  auto c = std::make_unique<PgConnection>(PQconnectdb(info.constData()));
  PQsetNoticeProcessor(c->raw(), [](void *, const char *) {}, nullptr);
  return c;
}

// Needs two connections, since each is bound to one database. If host.sql fails, the new database
// stays behind.
std::optional<QString> PostgresCluster::createDatabase(const QString &name) {
  auto admin = connect();
  if (!admin->ok()) return connError(admin->raw());
  if (auto e = admin->exec(QStringLiteral("create database \"%1\"").arg(name))) return e;
  auto db = connect(name);
  if (!db->ok()) return connError(db->raw());
  return db->execFile(backendFolder() + QStringLiteral("/local/host.sql"));
}

QString PostgresCluster::backendFolder() { return QStringLiteral(VANTRY_BACKEND_FOLDER); }

// Takes names with four digits and an underscore, such as 0002_x.sql but not 2_x.sql. The fixed
// width makes name order number order: 0002 comes before 0010.
QStringList PostgresCluster::migrations() {
  const QDir dir(backendFolder() + QStringLiteral("/migrations"));
  QStringList out;
  for (const QString &name : dir.entryList({QStringLiteral("[0-9][0-9][0-9][0-9]_*.sql")}, QDir::Files, QDir::Name))
    out << dir.filePath(name);
  return out;
}

}  // namespace backend_testing
