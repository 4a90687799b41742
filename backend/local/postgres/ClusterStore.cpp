/*
 * Keeps the auth state in PostgreSQL and answers table requests, channel joins and broadcasts from
 * it. The main_ connection, used on the object's own thread, carries auth writes, join checks and
 * notifications, while each pool thread opens a separate connection for table requests. open()
 * comes first: it makes main_ and fills stored_, the baseline that storeAuth compares against.
 * Statements on main_ can pull notifications into libpq's memory without the socket signalling
 * them, so the methods that run them queue a later look with hearBroadcastsSoon.
 */
#include "ClusterStore.h"

#include "SqlTables.h"

#include <QJsonDocument>
#include <QPointer>

#include <libpq-fe.h>

namespace localbackend {
namespace {

// One statement's result, cleared with the object.
struct Result {
  // Owned here and freed once by the destructor. A copied Result would free it twice, so take
  // results straight from exec, whose return value is built in place.
  PGresult *r;
  explicit Result(PGresult *result) : r(result) {}
  ~Result() { PQclear(r); }
  // libpq reports a null result as a fatal error, so a statement that could not even be sent is
  // not ok either.
  bool ok() const { return PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK; }
  int rows() const { return PQntuples(r); }
  // An SQL NULL reads as an empty string here; use isNull where the two must differ.
  QString text(int row, int column) const { return QString::fromUtf8(PQgetvalue(r, row, column)); }
  bool isNull(int row, int column) const { return PQgetisnull(r, row, column); }
  QString error() const { return QString::fromUtf8(PQresultErrorMessage(r)).trimmed(); }
};

// Values travel apart from the SQL text, as $1, $2 and so on, so they need no quoting. A null
// QString is sent as SQL NULL, an empty one as ''.
Result exec(pg_conn *c, const char *sql, const QStringList &params = {}) {
  std::vector<QByteArray> bytes;
  std::vector<const char *> values;
  // All the bytes are gathered before any pointer to them is taken, and they must outlive the
  // PQexecParams call that reads those pointers.
  for (const QString &p : params) bytes.push_back(p.isNull() ? QByteArray() : p.toUtf8());
  for (size_t i = 0; i < bytes.size(); ++i) values.push_back(params[int(i)].isNull() ? nullptr : bytes[i].constData());
  return Result(PQexecParams(c, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

// A table-API worker's own connection, made on its thread at its first request.
struct WorkerConnection {
  QString info;
  pg_conn *c = nullptr;
  std::unique_ptr<SqlTables> tables;
  ~WorkerConnection() {
    tables.reset();
    if (c) PQfinish(c);
  }
  // Called before each request: connects on first use or when the connection string differs, and
  // tries one reset if the session was lost. On false, c still holds the error text that serveRest
  // puts in its 503.
  bool ready(const QString &wanted) {
    if (c && info != wanted) {
      tables.reset();
      PQfinish(c);
      c = nullptr;
    }
    if (!c) {
      info = wanted;
      c = PQconnectdb(info.toUtf8().constData());
      // Without a processor of its own, libpq prints the server's notices to stderr.
      PQsetNoticeProcessor(c, [](void *, const char *) {}, nullptr);
      tables = std::make_unique<SqlTables>(c);
    }
    if (PQstatus(c) != CONNECTION_OK) {
      PQreset(c);
      tables = std::make_unique<SqlTables>(c);
    }
    return PQstatus(c) == CONNECTION_OK;
  }
};

// One for each pool thread, so no lock is needed around it. It is closed when its thread ends.
thread_local WorkerConnection worker;

}  // namespace

ClusterStore::ClusterStore(LocalBackend &backend, QString connectionInfo)
    : backend_(backend), info_(std::move(connectionInfo)) {
  pool_.setMaxThreadCount(4);
  // A negative timeout keeps idle threads alive, and with them their open connections; an expiring
  // thread would make a later request connect again.
  pool_.setExpiryTimeout(-1);
}

// Running table requests finish first, as their jobs belong to this pool. The notifier goes before
// PQfinish, which closes the socket it watches.
ClusterStore::~ClusterStore() {
  pool_.waitForDone();
  pool_.clear();
  notifier_.reset();
  if (main_) PQfinish(main_);
}

// Returns the error text, or nothing on success. The state is read in full before the backend
// receives it, so a failed query hands over no partial state.
std::optional<QString> ClusterStore::open() {
  main_ = PQconnectdb(info_.toUtf8().constData());
  if (PQstatus(main_) != CONNECTION_OK) return QString::fromUtf8(PQerrorMessage(main_)).trimmed();
  PQsetNoticeProcessor(main_, [](void *, const char *) {}, nullptr);
  LocalBackend::AuthState state;
  const Result users = exec(main_,
                            "select id, coalesce(email, ''), coalesce(encrypted_password, ''), coalesce(phone, ''), "
                            "email_confirmed_at is not null, pending_email from auth.users order by created_at, id");
  if (!users.ok()) return users.error();
  for (int i = 0; i < users.rows(); ++i) {
    LocalUser u;
    u.id = users.text(i, 0);
    u.email = users.text(i, 1);
    u.passwordHash = users.text(i, 2);
    u.phone = users.text(i, 3);
    u.confirmed = users.text(i, 4) == u"t";
    // Stays unset for NULL, unlike email, password hash and phone, whose NULLs the query turns
    // into empty strings.
    if (!users.isNull(i, 5)) u.pendingEmail = users.text(i, 5);
    state.users.push_back(u);
  }
  const Result tokens = exec(main_, "select token, user_id from auth.refresh_tokens");
  if (!tokens.ok()) return tokens.error();
  for (int i = 0; i < tokens.rows(); ++i) state.refreshTokens[tokens.text(i, 0)] = tokens.text(i, 1);
  const Result codes = exec(main_, "select kind, key, first, second from auth.one_time_tokens");
  if (!codes.ok()) return codes.error();
  for (int i = 0; i < codes.rows(); ++i) {
    const QString kind = codes.text(i, 0), key = codes.text(i, 1);
    if (kind == u"otp") state.otpCodes[key] = codes.text(i, 2);
    if (kind == u"hash") state.tokenHashes[key] = {codes.text(i, 2), codes.text(i, 3)};
    if (kind == u"auth") state.authCodes[key] = {codes.text(i, 2), codes.text(i, 3)};
  }
  // Copied before the move below empties state: storeAuth would otherwise take every account and
  // token for new.
  stored_ = state;
  backend_.setAuthState(std::move(state));
  backend_.useDatabase(this);

  if (const Result heard = exec(main_, "listen realtime_messages"); !heard.ok()) return heard.error();
  // Tied to this one socket: if main_ were ever reset or reopened, it would need a new notifier
  // and another "listen".
  notifier_ = std::make_unique<QSocketNotifier>(PQsocket(main_), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { hearBroadcasts(); });
  // Broadcasts sent while no server ran are not carried (no one was joined to hear them).
  exec(main_, "delete from realtime.messages");
  return std::nullopt;
}

// Compares the backend's state with stored_ and writes the differences in one transaction. stored_
// moves on only after the commit, so after a failure the next call finds the same differences
// again. Accounts are inserted or updated here, never deleted.
bool ClusterStore::storeAuth(const LocalBackend &backend, QString *error) {
  const LocalBackend::AuthState now = backend.authState();
  std::vector<std::pair<const char *, QStringList>> writes;
  std::map<QString, const LocalUser *> before;
  // These pointers lead into stored_.users and hold only until stored_ is assigned at the end.
  for (const LocalUser &u : stored_.users) before[u.id] = &u;
  for (const LocalUser &u : now.users) {
    const auto was = before.find(u.id);
    if (was != before.end() && was->second->email == u.email && was->second->passwordHash == u.passwordHash &&
        was->second->phone == u.phone && was->second->confirmed == u.confirmed &&
        was->second->pendingEmail == u.pendingEmail)
      continue;
    // The confirmation time is kept once set: an account confirmed last week that changes its
    // phone keeps last week's time, a newly confirmed one gets now(), an unconfirmed one gets
    // NULL. The nullif calls undo the coalesce calls in open().
    writes.push_back(
        {"insert into auth.users (id, email, encrypted_password, phone, email_confirmed_at, pending_email) "
         "values ($1, $2, nullif($3, ''), nullif($4, ''), case when $5 = 'true' then now() end, $6) "
         "on conflict (id) do update set email = excluded.email, encrypted_password = excluded.encrypted_password, "
         "phone = excluded.phone, pending_email = excluded.pending_email, email_confirmed_at = "
         "case when $5 = 'true' then coalesce(auth.users.email_confirmed_at, now()) end",
         {u.id, u.email, u.passwordHash, u.phone, u.confirmed ? QStringLiteral("true") : QStringLiteral("false"),
          u.pendingEmail ? *u.pendingEmail : QString()}});
  }
  // Tokens are matched by key alone. With a and b stored and b and c current, a is deleted, c
  // inserted and b left as it is. Accounts are queued earlier, so a new account's row is there
  // before its token.
  for (const auto &[token, user] : stored_.refreshTokens)
    if (!now.refreshTokens.count(token)) writes.push_back({"delete from auth.refresh_tokens where token = $1", {token}});
  for (const auto &[token, user] : now.refreshTokens)
    if (!stored_.refreshTokens.count(token))
      writes.push_back({"insert into auth.refresh_tokens (token, user_id) values ($1, $2)", {token, user}});
  // The codes are few and short-lived: written whole when any changed.
  if (now.otpCodes != stored_.otpCodes || now.tokenHashes != stored_.tokenHashes || now.authCodes != stored_.authCodes) {
    // The delete has to be queued ahead of the inserts; the shared transaction keeps other
    // connections from seeing the table empty in between.
    writes.push_back({"delete from auth.one_time_tokens", {}});
    const char *code = "insert into auth.one_time_tokens (kind, key, first, second) values ($1, $2, $3, $4)";
    for (const auto &[email, c] : now.otpCodes) writes.push_back({code, {"otp", email, c, ""}});
    for (const auto &[hash, v] : now.tokenHashes) writes.push_back({code, {"hash", hash, v.first, v.second}});
    for (const auto &[c, v] : now.authCodes) writes.push_back({code, {"auth", c, v.first, v.second}});
  }
  if (writes.empty()) return true;
  // The error is copied out first, then the rollback frees the connection from the failed
  // transaction, in which PostgreSQL would refuse further statements.
  const auto fail = [&](const Result &r) {
    if (error) *error = r.error();
    exec(main_, "rollback");
    hearBroadcastsSoon();
    return false;
  };
  if (const Result r = exec(main_, "begin"); !r.ok()) return fail(r);
  for (const auto &[sql, params] : writes)
    if (const Result r = exec(main_, sql, params); !r.ok()) return fail(r);
  if (const Result r = exec(main_, "commit"); !r.ok()) return fail(r);
  stored_ = now;
  hearBroadcastsSoon();
  return true;
}

// The caller's role and claims are settled here, on the calling thread, so the job never touches
// backend_. A request with neither the service key nor a user keeps SqlCaller's defaults.
void ClusterStore::serveRest(const LoggedRequest &logged, std::function<void(HttpReply)> answer) {
  SqlCaller caller;
  if (backend_.serviceKey() == logged.request.bearer()) {
    caller.role = QStringLiteral("service_role");
    caller.claims = QJsonObject{{"role", "service_role"}};
  } else if (!logged.userId.isEmpty()) {
    caller.role = QStringLiteral("authenticated");
    caller.claims = QJsonObject{{"sub", logged.userId}, {"role", "authenticated"}};
    if (const LocalUser *u = backend_.userById(logged.userId)) caller.claims.insert("email", u->email);
  }
  // The job works on copies, as the caller's request may be gone by the time a thread is free.
  QPointer<ClusterStore> self(this);
  const HttpRequest request = logged.request;
  const QString info = info_;
  pool_.start([self, request, caller, info, answer = std::move(answer)] {
    // worker names the pool thread's own connection here, not one belonging to the thread that
    // called serveRest.
    const HttpReply reply = worker.ready(info)
                                ? worker.tables->answer(request, caller)
                                : HttpReply::postgrestError(503, QStringLiteral("PGRST000"),
                                                            QString::fromUtf8(PQerrorMessage(worker.c)).trimmed());
    // Queued so that answer runs on this object's thread and not on the pool's.
    if (self) QMetaObject::invokeMethod(self, [answer, reply] { answer(reply); }, Qt::QueuedConnection);
  });
}

// Inserts a probe row under the connection's own role, switches to the user's role and counts that
// row again. If the row policies show it, the count is 1 and the join is allowed; if they hide it,
// the count is 0. A failure at any step leaves the answer false.
bool ClusterStore::mayJoin(const QString &userId, const QString &channel) {
  if (userId.isEmpty()) return false;
  // The row a join is checked against is never kept: it and its wake-up go with the rollback.
  bool allowed = false;
  if (exec(main_, "begin").ok()) {
    const Result probe = exec(main_,
                              "insert into realtime.messages (topic, extension, event, payload) "
                              "values ($1, 'broadcast', 'join', '{}') returning id",
                              {channel});
    const QString claims = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"sub", userId}, {"role", "authenticated"}}).toJson(QJsonDocument::Compact));
    // The last argument, true, limits each setting to this transaction, so the rollback also gives
    // main_ its own role back. Without that, later auth writes would run as the user.
    if (probe.ok() && probe.rows() == 1 &&
        exec(main_,
             "select set_config('role', 'authenticated', true), set_config('request.jwt.claims', $1, true), "
             "set_config('realtime.topic', $2, true)",
             {claims, channel})
            .ok()) {
      const Result seen = exec(main_, "select count(*) from realtime.messages where id = $1", {probe.text(0, 0)});
      allowed = seen.ok() && seen.rows() == 1 && seen.text(0, 0) == u"1";
    }
  }
  // Runs even if "begin" failed; outside a transaction it only raises a warning, which is
  // silenced.
  exec(main_, "rollback");
  hearBroadcastsSoon();
  return allowed;
}

// Turning the flag off stores NULL, not false, because the case has no else. An id without a
// profile changes no row and is not an error.
std::optional<QString> ClusterStore::setDeveloper(const QString &userId, bool developer) {
  const Result r = exec(main_, "update public.profiles set is_dev = case when $2 = 'true' then true end where id = $1",
                        {userId, developer ? QStringLiteral("true") : QStringLiteral("false")});
  hearBroadcastsSoon();
  if (!r.ok()) return r.error();
  return std::nullopt;
}

void ClusterStore::hearBroadcasts() {
  // Any statement on this connection reads what has come in, wake-ups too,
  // leaving nothing on the socket to signal them: the queue is read until a
  // look at it finds it empty.
  while (true) {
    PQconsumeInput(main_);
    QStringList ids;
    // Each notification is allocated by libpq and has to be freed here; its payload is the id of a
    // message row.
    while (PGnotify *n = PQnotifies(main_)) {
      ids << QString::fromUtf8(n->extra);
      PQfreemem(n);
    }
    if (ids.isEmpty()) return;
    for (const QString &id : ids) {
      // Deleting and reading in one statement means a message goes out once: an id heard twice
      // finds no row the second time and is skipped.
      const Result sent =
          exec(main_, "delete from realtime.messages where id = $1 returning topic, event, payload::text", {id});
      if (!sent.ok() || sent.rows() != 1) continue;
      backend_.broadcast(sent.text(0, 0), sent.text(0, 1), QJsonDocument::fromJson(sent.text(0, 2).toUtf8()).object());
    }
  }
}

// Waits for the event loop, so broadcasts never go out in the middle of the method that asked.
// Extra calls do no harm, as a later one finds the queue empty and returns.
void ClusterStore::hearBroadcastsSoon() {
  QMetaObject::invokeMethod(this, [this] { hearBroadcasts(); }, Qt::QueuedConnection);
}

}  // namespace localbackend
