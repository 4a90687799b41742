// The table API ("/rest/v1/<table>") and remote procedures
// ("/rest/v1/rpc/<name>") over PostgreSQL, as the host's REST layer runs
// them: each request one transaction under the caller's role with its claims
// in request.jwt.claims, so row security, triggers, bounds, types and indexes
// are the migrations' own. Names (tables, columns, procedures and their
// arguments) are taken only when the catalogue holds them and are quoted;
// every value is a bound parameter, never part of the statement's text.
#pragma once

#include "backend/local/LocalHttp.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

struct pg_conn;

namespace localbackend {

// Who asks: "anon", "authenticated" (with the token's claims) or "service_role".
struct SqlCaller {
  QString role = QStringLiteral("anon");
  QJsonObject claims;
};

class SqlTables {
 public:
  explicit SqlTables(pg_conn *connection) : db_(connection) {}

  // One request whose path starts "/rest/v1/".
  HttpReply answer(const HttpRequest &request, const SqlCaller &caller);

 private:
  struct Column {
    QString type;  // as format_type writes it
    bool array = false;
  };
  struct Table {
    std::map<QString, Column> columns;
    QStringList primaryKey;
  };
  struct Argument {
    QString name, type;
    bool array = false;
    bool hasDefault = false;
  };
  struct Procedure {
    std::vector<Argument> arguments;
    bool returnsSet = false, returnsVoid = false, returnsRow = false;
  };
  const Table *table(const QString &name);
  const Procedure *procedure(const QString &name);
  HttpReply tables(const HttpRequest &request, const SqlCaller &caller, const QString &name);
  HttpReply rpc(const HttpRequest &request, const SqlCaller &caller, const QString &name);
  // Runs a statement that answers one JSON value, in a transaction as the caller.
  HttpReply run(const QString &sql, const std::vector<QByteArray> &params, const SqlCaller &caller, int okStatus,
                bool minimal, bool readOnly = false);

  pg_conn *db_;
  std::map<QString, std::optional<Table>> tables_;
  std::map<QString, std::optional<Procedure>> procedures_;
};

}  // namespace localbackend
