/*
 * Takes each parsed HTTP request from the listener through a host check, a token lookup, the test
 * hooks and any delay, then hands it to the handler for its path and sends the answer. Handlers
 * change users and tables in memory; with a durable store, those changes are committed before the
 * answer goes out, and a failed commit turns the answer into a 503. dispatch() raises the waiting
 * counters and answer() lowers them, so a dispatched request must reach answer() exactly once. The
 * constructor sets a signing key and the tables first, and the friends' announcements are hooked
 * on last because they wrap hooks set by the installers.
 */
#include "LocalBackend.h"

#include "DurableStore.h"
#include "GradingVerdicts.h"

#include "platform/core/Date.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace localbackend {
namespace local_backend_detail {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QByteArray randomSecret() { return randomBytes(32); }

// A Host header naming this machine by the loopback address or "localhost".
bool isLocalHost(const QByteArray &host) {
  // Cuts the port off before comparing: "LocalHost:8080" becomes "localhost" and passes. What
  // follows the last colon must be a 16-bit number, so "localhost:" and "localhost:70000" are
  // refused, and so is "[::1]:80", whose name matches neither form.
  QByteArray name = host.trimmed().toLower();
  const qsizetype colon = name.lastIndexOf(':');
  if (colon >= 0) {
    bool ok = false;
    name.mid(colon + 1).toUShort(&ok);
    if (!ok) return false;
    name.truncate(colon);
  }
  return name == "127.0.0.1" || name == "localhost";
}

// Procedure calls are noted too, since their paths also start with "/rest/v1/". The query is kept
// as a list of pairs, because a JSON object would merge a column filtered twice into one entry.
void noteRequest(const HttpRequest &request) {
  if (!request.path.startsWith(QLatin1String("/rest/v1/"))) return;
  QJsonArray query;
  for (const auto &[key, value] : request.query) query.append(QJsonArray{key, value});
  const auto body = request.json();
  noteForSchemaCheck(QJsonObject{
      {"method", QString::fromLatin1(request.method)},
      {"path", request.path},
      {"query", query},
      {"prefer", QString::fromLatin1(request.header("prefer"))},
      {"body", body ? (body->isArray() ? QJsonValue(body->array()) : QJsonValue(body->object())) : QJsonValue()}});
}

}  // namespace local_backend_detail

void noteForSchemaCheck(QJsonObject line) {
  // Read once per process, at the first call; a later change of the variable has no effect.
  static const QByteArray folder = qgetenv("VANTRY_BACKEND_REQUEST_LOG_DIR");
  if (folder.isEmpty()) return;
  static QFile file;
  // Opened at the first line noted and kept open for the process. Truncate drops the lines of an
  // earlier run with the same application and test name. If opening fails, the line is lost and
  // the next call tries again.
  if (!file.isOpen()) {
    QString name = QCoreApplication::applicationName() + u'.' + QString::fromLocal8Bit(qgetenv("VANTRY_TEST_NAME"));
    // The name becomes one file name, so a separator in it must not lead into another folder:
    // "suite/case 1" turns into "suite_case_1".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    QDir().mkpath(QString::fromLocal8Bit(folder));
    file.setFileName(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".jsonl"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
  }
  line.insert("origin", QCoreApplication::applicationName() + u' ' + QString::fromLocal8Bit(qgetenv("VANTRY_TEST_NAME")));
  file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
  // Flushed line by line, so what was noted is in the file even if the process ends abruptly.
  file.flush();
}

// The empty token key is only a placeholder until the body sets a random one. Unless a key is set
// later, tokens from this run mean nothing to the next.
LocalBackend::LocalBackend()
    : listener_([this](QPointer<QTcpSocket> socket, WireRequest request) {
        dispatch(socket, HttpRequest(std::move(request)));
      }),
      tokens_(QByteArray()) {
  setSigningKey(local_backend_detail::randomSecret());
  defineStandardSchema();
}

LocalBackend::~LocalBackend() = default;

// Replaces the signer and mints both anonymous keys again, since they must verify under the same
// key as the users' tokens. Tokens signed under the former key stop verifying, so this belongs
// before any are handed out.
void LocalBackend::setSigningKey(const QByteArray &key) {
  tokens_ = LocalTokens(key);
  // Fixed claims: the same key gives the same anonymous key after a restart.
  QJsonObject anon;
  anon.insert(QStringLiteral("iss"), QStringLiteral("vantry-local-backend"));
  anon.insert(QStringLiteral("role"), QStringLiteral("anon"));
  anon.insert(QStringLiteral("iat"), 1700000000);
  // Written as a double because the value is beyond a 32-bit int.
  anon.insert(QStringLiteral("exp"), 4102444800.0);
  anonKey_ = tokens_.mint(anon);
  // The key earlier releases handed out under the same signing key, which a
  // person may have saved in their settings.
  anon.insert(QStringLiteral("iss"), QStringLiteral("fake-backend"));
  earlierAnonKey_ = tokens_.mint(anon);
}

// Opens the file, loads it into this backend, and only then adopts the store. On an error,
// durable_, the password cost and the signing key stay as they were, so later commits do not write
// to a store that failed to load.
std::optional<QString> LocalBackend::useDurableStore(const DurableSettings &settings, QString *setAside) {
  DurableStore::Opened opened = DurableStore::open(settings.databasePath);
  // Passed on before the error check, so the caller learns of a file moved aside even when opening
  // failed afterwards.
  if (setAside) *setAside = opened.setAside;
  if (!opened.store) return opened.error;
  QString error;
  if (!opened.store->load(*this, &error)) return QStringLiteral("%1: %2").arg(settings.databasePath, error);
  durable_ = std::move(opened.store);
  passwordCost_ = settings.passwordCost;
  randomCodes_ = true;
  // With no key given, access tokens and anonymous keys from before a restart no longer verify,
  // although the stored users are still there.
  setSigningKey(settings.signingKey.isEmpty() ? local_backend_detail::randomSecret() : settings.signingKey);
  return std::nullopt;
}

// Returns true at once in memory. After a failed write the stored state is loaded over the memory,
// so pointers to users or rows must not be used past a false result. The error handed back is the
// commit's; a failed reload is only logged.
bool LocalBackend::commit(QString *error) {
  if (!durable_) return true;
  QString why;
  if (durable_->commit(*this, &why)) return true;
  // Nothing of it was written: the memory goes back to what is stored, so
  // what the next request sees is what a restart would.
  qWarning().noquote() << "vantry-local-backend: a change could not be stored:" << why;
  QString reloadError;
  if (!durable_->load(*this, &reloadError))
    qWarning().noquote() << "vantry-local-backend: and the stored state could not be read back:" << reloadError;
  if (error) *error = why;
  return false;
}

// The handler's reply survives only if its changes are stored; otherwise the client gets a
// retryable 503 in its place. A reply that merely drops the connection commits nothing here, while
// one marked routeFirst still does.
void LocalBackend::commitOrFail(HttpReply &reply) {
  QString why;
  if (reply.drop && !reply.routeFirst) return;
  if (!commit(&why))
    reply = HttpReply::json(503, QJsonObject{{QStringLiteral("message"), QStringLiteral("The change could not be stored: ") + why},
                                             {QStringLiteral("retryable"), true}});
}

void LocalBackend::setUpgradeHandler(std::function<void(QTcpSocket *socket)> handler) {
  if (!handler) {
    listener_.setUpgradeHandler(nullptr);
    return;
  }
  listener_.setUpgradeHandler([this, handler](QTcpSocket *socket, const WireRequest &head) {
    // Upgrades do not pass through dispatch(), so the host check is made here as well.
    if (requireLocalHost && !local_backend_detail::isLocalHost(head.header("host"))) {
      socket->write(responseHead(421, {}, 0, false));
      socket->disconnectFromHost();
      return;
    }
    handler(socket);
  });
}

bool LocalBackend::listen(quint16 port) { return listener_.listen(port); }

QString LocalBackend::url() const { return listener_.url(); }

// Settles how a request will be answered, then leaves the work to a timer. An override wins over
// scripted failures, which it leaves unspent. Path delays and holds apply only to requests that
// get routed; a ready reply waits for its own delayMs.
void LocalBackend::dispatch(QPointer<QTcpSocket> socket, HttpRequest request) {
  // Refused before the request is logged or counted, and through send() rather than answer(),
  // which would lower counters that were not raised.
  if (requireLocalHost && !local_backend_detail::isLocalHost(request.header("host"))) {
    // Another name for this address is a page in a browser reaching in.
    send(socket, HttpReply::text(421, "This server answers only for 127.0.0.1 and localhost.\n"), false);
    return;
  }
  LoggedRequest logged{request, {}};
  // An expired token still names its user here, because no expiry flag is asked for. Refusing it
  // is left to the access checks made when the request is handled.
  if (const LocalUser *u = userForToken(request.bearer())) logged.userId = u->id;
  logged.serial = nextSerial_++;
  if (keepLog) log_.push_back(logged);
  local_backend_detail::noteRequest(request);
  ++waiting_;

  std::optional<HttpReply> reply;
  if (override_) reply = override_(logged);

  int delay = 0;
  bool loseReply = false;
  // An override's "reply lost" is carried out, then its answer is lost.
  const bool overridden = reply.has_value();
  // The reply is cleared so that the request goes on to be routed, while overridden, taken just
  // before, still keeps the scripts from applying to it.
  if (reply && reply->routeFirst) {
    loseReply = true;
    delay = reply->delayMs;
    reply.reset();
  }
  if (!overridden) {
    // Only the first matching script applies, in the order they were added. One from dropNext()
    // starts with remaining at 3, so it serves three requests and is removed at the third.
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
      if ((!it->method.isEmpty() && it->method != request.method) || !request.path.startsWith(it->pathPrefix))
        continue;
      // Copied first, since erasing the entry below would destroy the reply with it.
      HttpReply scripted = it->reply;
      if (--it->remaining <= 0) scripted_.erase(it);
      if (scripted.routeFirst) loseReply = true;
      // Four cases: a plain drop or a real status is sent unrouted; status 0 means route after the
      // delay; routeFirst means route after the delay, then lose the answer.
      if (!scripted.routeFirst && (scripted.drop || scripted.status != 0)) reply = scripted;
      else delay = scripted.delayMs;
      break;
    }
  }
  // The longest delay wins and they are not added up: a scripted 200 ms and a path delay of 500 ms
  // give 500 ms.
  for (const auto &[prefix, ms] : delays_)
    if (request.path.startsWith(prefix)) delay = std::max(delay, ms);

  const bool keepAlive = request.header("connection").toLower() != "close";
  const QString path = request.path;
  // Raised before the comparison, so the request counts itself: a second one arriving while the
  // first waits makes the maximum 2, and it stays 2 after both are answered.
  maxInFlight_[path] = std::max(maxInFlight_[path], ++inFlight_[path]);
  if (reply) {
    const HttpReply r = *reply;
    // With this as the timer's context, nothing fires once the backend is gone. The socket is a
    // QPointer, so a client that left meanwhile is noticed in send().
    QTimer::singleShot(r.delayMs, this, [this, socket, logged, r, keepAlive] { answer(socket, logged, r, keepAlive); });
    return;
  }
  // Routed after the delay, so state changes land when the answer goes out.
  auto routeAndAnswer = [this, socket, logged, keepAlive, loseReply] {
    const QString &p = logged.request.path;
    if (p.startsWith(QLatin1String("/functions/v1/")))
      if (const auto it = asyncFunctions_.find(p.mid(int(qstrlen("/functions/v1/")))); it != asyncFunctions_.end()) {
        // This branch does not go through route(), so the key and token are checked here before
        // the function runs.
        if (auto refused = checkApiAccess(*this, logged)) return answer(socket, logged, *refused, keepAlive);
        // The function may answer long after this call returns, when the backend may already have
        // been destroyed.
        QPointer<LocalBackend> self(this);
        // Stores the changes first and loses the answer second, so a "reply lost" test finds the
        // change made although its client saw the connection drop. Calling this twice would lower
        // the waiting counters twice.
        it->second(logged, [self, socket, logged, keepAlive, loseReply](HttpReply reply) {
          if (!self) return;
          self->commitOrFail(reply);
          self->answer(socket, logged, loseReply ? HttpReply::dropped() : reply, keepAlive);
        });
        return;
      }
    // Marked before routing, because the commit at the end of routeGuarded() must already know
    // that users, tokens or codes may have changed.
    if (durable_ && (p.startsWith(QLatin1String("/auth/")))) durable_->markAuthChanged();
    HttpReply routed = routeGuarded(logged);
    answer(socket, logged, loseReply ? HttpReply::dropped() : routed, keepAlive);
  };
  for (const QString &prefix : holds_) {
    if (!path.startsWith(prefix)) continue;
    // A held request stays counted as waiting, and its delay starts only at its release. Returning
    // after the first matching prefix keeps it from being queued twice.
    held_.push_back([this, delay, routeAndAnswer] { QTimer::singleShot(delay, this, routeAndAnswer); });
    return;
  }
  QTimer::singleShot(delay, this, routeAndAnswer);
}

// The prefixes are cleared and the list is swapped out before anything starts, so later requests
// are no longer held and the loop runs over a list nothing else can change.
void LocalBackend::releaseHeld() {
  holds_.clear();
  std::vector<std::function<void()>> held;
  held.swap(held_);
  for (auto &start : held) start();
}

// Closes the accounting for one dispatched request, even when the socket is gone or the reply is a
// drop. The serial finds the log entry, searched from the newest; with no log kept there is
// nothing to mark.
void LocalBackend::answer(QPointer<QTcpSocket> socket, const LoggedRequest &request, const HttpReply &reply,
                         bool keepAlive) {
  --inFlight_[request.request.path];
  --waiting_;
  send(socket, reply, keepAlive);
  // The log may have been cleared since the request came.
  for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
    if (it->serial != request.serial) continue;
    it->answered = true;
    break;
  }
}

HttpReply LocalBackend::routeGuarded(const LoggedRequest &request) {
  // An exception must not leave a Qt slot: it would end the server for every
  // user over one request. The request gets a 500 naming what failed.
  try {
    // The commit does not look at the status, so changes made by a handler that answers with an
    // error are stored as well. If a handler throws, the commit is skipped.
    HttpReply routed = route(request);
    // A read changes nothing (the auth API's reads may: its state is marked).
    if (request.request.method != "GET" || request.request.path.startsWith(QLatin1String("/auth/")))
      commitOrFail(routed);
    return routed;
  } catch (const std::exception &e) {
    qWarning().noquote() << "vantry-local-backend: could not answer" << request.request.method << request.request.path
                         << "-" << e.what();
    return HttpReply::json(500, QJsonObject{{QStringLiteral("message"),
                                             QStringLiteral("The server could not answer this request: ") +
                                                 QString::fromUtf8(e.what())}});
  }
}

// The procedure prefix must be tested before "/rest/v1/", which it also starts with; otherwise a
// call to "rpc/<name>" would be taken for a table.
HttpReply LocalBackend::route(const LoggedRequest &request) {
  const QString &path = request.request.path;
  if (path.startsWith(QLatin1String("/auth/v1/"))) return handleAuth(*this, request);
  if (path.startsWith(QLatin1String("/rest/v1/rpc/"))) return handleRpc(*this, request);
  if (path.startsWith(QLatin1String("/rest/v1/"))) return handleTables(*this, request);
  if (path.startsWith(QLatin1String("/functions/v1/"))) return handleFunctions(*this, request);
  return HttpReply::text(404, "not found");
}

void LocalBackend::send(QPointer<QTcpSocket> socket, const HttpReply &reply, bool keepAlive) {
  if (!socket) return;
  if (reply.drop) {
    // abort() cuts the connection at once, so the client sees a transport failure.
    // disconnectFromHost() below first lets the written bytes go out.
    socket->abort();
    return;
  }
  socket->write(responseHead(reply.status, reply.headers, reply.body.size(), keepAlive) + reply.body);
  if (!keepAlive) socket->disconnectFromHost();
}

// --- users and tokens ---

LocalUser &LocalBackend::addUser(const QString &email, const QString &password, bool confirmed) {
  // Nothing here checks whether the address is taken; userByEmail() would find the earlier
  // account. The caller must commit, as this only marks the auth state changed.
  LocalUser u;
  u.id = local_backend_detail::newUuid();
  u.email = email;
  u.passwordHash = hashPassword(password, passwordCost_);
  u.confirmed = confirmed;
  users_.push_back(u);
  if (durable_) durable_->markAuthChanged();
  QJsonObject profile;
  profile.insert(QStringLiteral("id"), u.id);
  profile.insert(QStringLiteral("username"), email);
  profile.insert(QStringLiteral("is_dev"), QJsonValue::Null);
  tables_.insert(QStringLiteral("profiles"), profile);
  // The reference stays good while more users are added, since a deque does not move its elements
  // when growing at the end.
  return users_.back();
}

// Clearing writes null, the value addUser() starts with, rather than false. A user without a
// profile row is left alone.
void LocalBackend::setDeveloper(const QString &userId, bool developer) {
  for (QJsonObject &row : tables_.rows(QStringLiteral("profiles")))
    if (row.value(QStringLiteral("id")).toString() == userId)
      row.insert(QStringLiteral("is_dev"), developer ? QJsonValue(true) : QJsonValue(QJsonValue::Null));
}

void LocalBackend::setPassword(LocalUser &user, const QString &password) {
  // Hashed at the cost in force now; hashes made earlier keep the cost they were made with.
  user.passwordHash = hashPassword(password, passwordCost_);
  if (durable_) durable_->markAuthChanged();
}

bool LocalBackend::passwordMatches(const LocalUser &user, const QString &password) const {
  // Qualified because the member of the same name hides the free function.
  return localbackend::passwordMatches(user.passwordHash, password);
}

LocalUser *LocalBackend::userByEmail(const QString &email) {
  for (LocalUser &u : users_)
    if (u.email.compare(email, Qt::CaseInsensitive) == 0) return &u;
  return nullptr;
}

LocalUser *LocalBackend::userById(const QString &id) {
  for (LocalUser &u : users_)
    if (u.id == id) return &u;
  return nullptr;
}

std::optional<LocalMail> LocalBackend::lastMailTo(const QString &email) const {
  for (auto it = outbox_.rbegin(); it != outbox_.rend(); ++it)
    if (it->to.compare(email, Qt::CaseInsensitive) == 0) return *it;
  return std::nullopt;
}

QString LocalBackend::accessTokenFor(const QString &userId, int lifetime) const {
  QJsonObject claims;
  claims.insert(QStringLiteral("sub"), userId);
  claims.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
  // Whole seconds: at 1000.7 a lifetime of 3600 gives 4600, and one of -10 gives 990, a token
  // already expired. The random "jti" keeps two tokens made in the same second apart.
  claims.insert(QStringLiteral("exp"), std::floor(platform::Date::now().timeIntervalSince1970()) + lifetime);
  claims.insert(QStringLiteral("jti"), local_backend_detail::newUuid());
  return tokens_.mint(claims);
}

QString LocalBackend::issueRefreshToken(const QString &userId) {
  const QString token = randomToken();
  // Added beside the user's other refresh tokens, which stay valid, so several sessions can live
  // at once.
  refreshTokens_[token] = userId;
  if (durable_) durable_->markAuthChanged();
  return token;
}

QJsonObject LocalBackend::userJson(const LocalUser &user) const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), user.id);
  o.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
  o.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
  o.insert(QStringLiteral("email"), user.email);
  o.insert(QStringLiteral("phone"), user.phone);
  if (user.pendingEmail) o.insert(QStringLiteral("new_email"), *user.pendingEmail);
  return o;
}

// Each call issues a new refresh token, so building a session changes stored state and needs a
// commit, even when a read asked for it.
QJsonObject LocalBackend::sessionFor(const LocalUser &user) {
  const double now = std::floor(platform::Date::now().timeIntervalSince1970());
  QJsonObject o;
  o.insert(QStringLiteral("access_token"), accessTokenFor(user.id, accessTokenLifetime));
  o.insert(QStringLiteral("token_type"), QStringLiteral("bearer"));
  o.insert(QStringLiteral("expires_in"), accessTokenLifetime);
  o.insert(QStringLiteral("expires_at"), now + accessTokenLifetime);
  o.insert(QStringLiteral("refresh_token"), issueRefreshToken(user.id));
  o.insert(QStringLiteral("user"), userJson(user));
  return o;
}

// An expired token still returns its user, so a caller that must refuse it has to pass `expired`
// and look at it. The anonymous key verifies but has no "sub", so it matches no user and gives
// null, as does a token whose user no longer exists.
const LocalUser *LocalBackend::userForToken(const QString &token, bool *expired) const {
  if (expired) *expired = false;
  if (token.isEmpty()) return nullptr;
  const auto claims = tokens_.verify(token);
  if (!claims) return nullptr;
  const QString sub = claims->value(QStringLiteral("sub")).toString();
  for (const LocalUser &u : users_) {
    if (u.id != sub) continue;
    if (expired) *expired = LocalTokens::isExpired(*claims);
    return &u;
  }
  return nullptr;
}

// --- procedures and functions ---

HttpReply LocalBackend::callProcedure(const QString &name, const QJsonObject &args, const LoggedRequest &request) {
  const auto it = procedures_.find(name);
  if (it == procedures_.end())
    return HttpReply::postgrestError(
        404, QStringLiteral("PGRST202"),
        QStringLiteral("Could not find the function public.%1 without parameters in the schema cache").arg(name));
  return it->second(args, request);
}

// Returns a copy, empty when nothing is installed under the name, so test it before calling.
LocalBackend::Function LocalBackend::function(const QString &name) const {
  const auto it = functions_.find(name);
  return it == functions_.end() ? Function() : it->second;
}

// --- test hooks and the log ---

void LocalBackend::scriptFailure(const QByteArray &method, const QString &pathPrefix, HttpReply reply, int times) {
  // The count is lowered before it is tested, so a `times` of 0 still serves one request.
  scripted_.push_back({method, pathPrefix, reply, times});
}

// Matches the whole path, unlike the prefixes of scripts and holds. The entries are copies, so
// their answered flag does not change later.
std::vector<LoggedRequest> LocalBackend::requests(const QByteArray &method, const QString &path) const {
  std::vector<LoggedRequest> out;
  for (const LoggedRequest &r : log_)
    if ((method.isEmpty() || r.request.method == method) && r.request.path == path) out.push_back(r);
  return out;
}

int LocalBackend::answered(const QByteArray &method, const QString &path) const {
  int n = 0;
  for (const LoggedRequest &r : log_)
    if (r.answered && (method.isEmpty() || r.request.method == method) && r.request.path == path) ++n;
  return n;
}

int LocalBackend::waiting() const { return waiting_; }

// Tables must be defined before a hook is put on them, so the definitions come first, then the
// installers that build on them.
void LocalBackend::defineStandardSchema() {
  // Splits on commas without trimming, so a space would become part of a column name. Where a list
  // spans several literals, each but the last must end in a comma.
  const auto cols = [](const char *list) { return QString::fromLatin1(list).split(u','); };
  tables_.define(QStringLiteral("profiles"), cols("id,username,is_dev,created_at"));
  tables_.define(QStringLiteral("friends"),
                 cols("id,user_id,friend_id,user_username,friend_username,user_nickname,friend_nickname,created_at"));
  tables_.define(QStringLiteral("friend_requests"),
                 cols("id,from_user,to_user,from_username,to_username,created_at,seen_at"));
  tables_.define(QStringLiteral("habits"),
                 cols("id,user_id,template_name,icon,color,config_value,verification_method_name,"
                      "verification_method_icon,verification_method_type,step_goal,location_latitude,"
                      "location_longitude,location_name,location_radius,places,is_completed_today,streak,"
                      "last_completed_date,created_at,today_water_ml,today_water_at,supplements_taken,"
                      "supplements_taken_day"));
  tables_.define(QStringLiteral("verification_records"), cols("id,user_id,habit_id,timestamp,is_verified"));
  tables_.define(QStringLiteral("day_reports"),
                 cols("id,user_id,day,recordings,sleep_start,wake_at,naps,water_oz"));
  tables_.define(QStringLiteral("habit_entries"),
                 cols("id,user_id,habit_id,day,amount,target,device_id,created_at"));
  // Rows behind the two filter-status procedures, one per user and device or event.
  tables_.define(QStringLiteral("filter_status_history"), cols("user_id,device_id,platform,at,is_on,reason"),
                 {});
  tables_.define(QStringLiteral("filter_device_statuses"),
                 cols("user_id,device_id,platform,is_on,signed_out,last_off_at,last_event_at,enrolled_at,"
                      "retired_at,name"),
                 {});
  // A change to a friendship or a request is announced to both parties, as
  // the backend's triggers do; their apps then load friends and requests again.
  const auto announce = [this](const char *table, const char *first, const char *second) {
    tables_.find(QLatin1String(table))->afterChange = [this, table, first, second](const QJsonObject &row) {
      for (const char *column : {first, second}) {
        const QString userId = row.value(QLatin1String(column)).toString();
        if (!userId.isEmpty())
          broadcast(QStringLiteral("friends:") + userId, QStringLiteral("changed"),
                    QJsonObject{{QStringLiteral("table"), QLatin1String(table)}});
      }
    };
  };
  announce("friend_requests", "from_user", "to_user");
  announce("friends", "user_id", "friend_id");
  installStandardProcedures(*this);
  defineDelayWaivers(*this);
  installFilterTables(*this);
  installSocialTables(*this);
  installWalletTables(*this);
  installContractTables(*this);
  installPokeTables(*this);
  installFeedbackTables(*this);
  installUserHabitTables(*this);
  installGradingVerdicts(*this);
  installTableLimits(*this);
  // Must stay last: it looks up tables by name and wraps the hooks they have by now. A hook
  // assigned outright afterwards would silence these announcements.
  announceFriendsData();
}

// What friends do together reaches both parties the same way (0007's triggers):
// a contract and its lines, signatures and exceptions, a delay waiver, and a
// habit's completion, addition or deletion to its owner's friends.
void LocalBackend::announceFriendsData() {
  const auto announce = [this](const QString &table, const QStringList &parties) {
    for (const QString &userId : parties)
      if (!userId.isEmpty())
        broadcast(QStringLiteral("friends:") + userId, QStringLiteral("changed"), QJsonObject{{QStringLiteral("table"), table}});
  };
  const auto text = [](const QJsonObject &row, const char *column) { return row.value(QLatin1String(column)).toString(); };
  // Added after what a table already does on a change (a line's change takes
  // back the signer's hold), never instead of it.
  const auto also = [this](const QString &table, std::function<void(const QJsonObject &)> then) {
    LocalTable *t = tables_.find(table);
    t->afterChange = [before = std::move(t->afterChange), then = std::move(then)](const QJsonObject &row) {
      // A table may have had no hook before, and calling an empty std::function throws.
      if (before) before(row);
      then(row);
    };
  };
  // Lines, signatures and exceptions carry only a contract id, so the parties are looked up at
  // each change. If the contract is gone the list is empty and nobody is told.
  const auto contractParties = [this, text](const QString &contractId) -> QStringList {
    for (const QJsonObject &c : tables_.rows(QStringLiteral("friend_contracts")))
      if (text(c, "id") == contractId) return {text(c, "proposer_id"), text(c, "signer_id")};
    return {};
  };
  also(QStringLiteral("friend_contracts"), [announce, text](const QJsonObject &row) {
    announce(QStringLiteral("friend_contracts"), {text(row, "proposer_id"), text(row, "signer_id")});
  });
  for (const char *table : {"friend_contract_lines", "friend_contract_signatures", "friend_contract_exceptions"})
    also(QLatin1String(table), [announce, text, contractParties, table](const QJsonObject &row) {
      announce(QLatin1String(table), contractParties(text(row, "contract_id")));
    });
  also(QStringLiteral("delay_waivers"), [announce, text](const QJsonObject &row) {
    announce(QStringLiteral("delay_waivers"), {text(row, "from_user_id"), text(row, "to_user_id")});
  });
  // A friendship is one row with the user on either side: with rows (a, b) and (c, a), the friends
  // of a are b and c.
  const auto friendsOf = [this, text](const QString &owner) {
    QStringList friends;
    for (const QJsonObject &f : tables_.rows(QStringLiteral("friends"))) {
      if (text(f, "user_id") == owner) friends << text(f, "friend_id");
      else if (text(f, "friend_id") == owner) friends << text(f, "user_id");
    }
    return friends;
  };
  // Water, supplements and settings change habits all day: only a completion
  // (a change of its done flag or day, as last seen here) is announced.
  auto completions = std::make_shared<std::map<QString, QString>>();
  // The map is held by shared_ptr so that the change hook and the removal hook below work on the
  // same record, and it outlives this method.
  also(QStringLiteral("habits"), [announce, text, completions, friendsOf](const QJsonObject &row) {
    const QString completion = row.value(QStringLiteral("is_completed_today")).toBool()
                                   ? QStringLiteral("done ") + text(row, "last_completed_date")
                                   : QStringLiteral("open ") + text(row, "last_completed_date");
    const auto seen = completions->find(text(row, "id"));
    // A habit not seen before is announced only if done. After "done D1", a water change gives the
    // same text and stays silent, while undoing it gives "open D1" and is announced.
    const bool changed = seen == completions->end() ? completion.startsWith(u"done") : seen->second != completion;
    (*completions)[text(row, "id")] = completion;
    if (changed) announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  });
  // A new habit reaches them too, done or not, as its deletion does.
  LocalTable *habits = tables_.find(QStringLiteral("habits"));
  habits->afterInsert = [before = std::move(habits->afterInsert), announce, text, friendsOf](const QJsonObject &row) {
    if (before) before(row);
    announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  };
  // A deleted habit leaves its owner's friends' pages as a completion reaches them.
  habits->afterRemove = [before = std::move(habits->afterRemove), announce, text, completions, friendsOf](
                            const QJsonObject &row, const QString &userId) {
    if (before) before(row, userId);
    // Forgotten, so the map does not grow with deleted habits and a row coming back under the same
    // id counts as unseen.
    completions->erase(text(row, "id"));
    // Friends are found from the row's owner, not from userId, which is only passed on to the
    // earlier hook.
    announce(QStringLiteral("habits"), friendsOf(text(row, "user_id")));
  };
}

}  // namespace localbackend
