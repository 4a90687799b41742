// A PostgreSQL 15 cluster of its own for a test or benchmark program: initdb
// in a temporary folder, a Unix socket in that folder and no TCP listener,
// stopped again when the object goes. initdb refuses root, so under root the
// server runs as the unprivileged "nobody".
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

struct pg_conn;

namespace backend_testing {

// One connection; closed with the object.
class PgConnection {
 public:
  explicit PgConnection(pg_conn *conn) : conn_(conn) {}
  ~PgConnection();
  PgConnection(const PgConnection &) = delete;
  PgConnection &operator=(const PgConnection &) = delete;

  bool ok() const;
  // Runs one or more statements; the error text when one fails.
  std::optional<QString> exec(const QString &sql);
  std::optional<QString> execFile(const QString &path);
  // The rows of a query as text (null as an empty optional); empty on error, with `error` set.
  std::vector<std::vector<std::optional<QString>>> query(const QString &sql, QString *error = nullptr);
  // The first column of the first row, or the error text prefixed "error: ".
  QString value(const QString &sql);
  pg_conn *raw() const { return conn_; }

 private:
  pg_conn *conn_;
};

class PostgresCluster {
 public:
  PostgresCluster() = default;
  ~PostgresCluster();
  PostgresCluster(const PostgresCluster &) = delete;
  PostgresCluster &operator=(const PostgresCluster &) = delete;

  // Makes and starts the cluster; the error (with the server's log) when it cannot.
  std::optional<QString> start();
  bool running() const { return running_; }
  QString socketFolder() const { return socketFolder_; }

  std::unique_ptr<PgConnection> connect(const QString &database = QStringLiteral("postgres"));
  // A new empty database with the host's layer applied (backend/local/host.sql: roles, auth, realtime).
  std::optional<QString> createDatabase(const QString &name);

  // backend/migrations/*.sql in the order of their numbers.
  static QStringList migrations();
  static QString backendFolder();

 private:
  std::optional<QString> run(const QStringList &command, QString *output = nullptr);

  QTemporaryDir home_;
  QString dataFolder_, socketFolder_;
  bool running_ = false;
  bool asNobody_ = false;
};

}  // namespace backend_testing
