/*
 * Answers HTTP requests from users, refresh tokens, mail and tables held in memory. `dispatch`
 * logs and counts a request, then either takes a canned reply from the override or a script, or
 * sends the request through `route` to the auth, procedure, table or function handler. Both ways
 * end on a timer in `answer`, which undoes the counts, sends the reply and marks the log entry.
 * The listener and the installed handlers keep a pointer to the backend, so it must stay at one
 * address for its whole life.
 */
#include "FakeBackend.h"

#include "platform/core/Date.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace fake {
namespace fake_backend_detail {

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The 24 bytes become 32 URL-safe characters; 24 divides by 3, so there is no padding to drop. The
// array starts uninitialized, and the loop fills every byte before it is read.
QString randomToken() {
  QByteArray bytes(24, Qt::Uninitialized);
  for (char &b : bytes) b = char(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray randomSecret() {
  QByteArray bytes(32, Qt::Uninitialized);
  for (char &b : bytes) b = char(QRandomGenerator::global()->bounded(256));
  return bytes;
}

}  // namespace fake_backend_detail

// The signing secret is drawn anew for each instance, so a token minted by one backend does not
// verify on another. The anonymous key is signed with it, so it too differs from run to run.
FakeBackend::FakeBackend()
    : listener_([this](QPointer<QTcpSocket> socket, WireRequest request) {
        dispatch(socket, HttpRequest(std::move(request)));
      }),
      tokens_(fake_backend_detail::randomSecret()) {
  QJsonObject anon;
  anon.insert(QStringLiteral("iss"), QStringLiteral("fake-backend"));
  anon.insert(QStringLiteral("role"), QStringLiteral("anon"));
  anon.insert(QStringLiteral("iat"), 1700000000);
  // The value exceeds 2147483647, the largest 32-bit int, so it is given as a double, which holds
  // it exactly.
  anon.insert(QStringLiteral("exp"), 4102444800.0);
  anonKey_ = tokens_.mint(anon);
  defineStandardSchema();
}

FakeBackend::~FakeBackend() = default;

bool FakeBackend::listen(quint16 port) { return listener_.listen(port); }

QString FakeBackend::url() const { return listener_.url(); }

// `waiting_` and `inFlight_` go up once here and down once in `answer`, so each way out of this
// method must lead to exactly one `answer`; a held request gets its own after the release. The
// timers carry a copy of `logged`, because the log may be cleared in the meantime.
void FakeBackend::dispatch(QPointer<QTcpSocket> socket, HttpRequest request) {
  LoggedRequest logged{request, {}};
  // A token past its expiry still names its user in the log, since the expired flag is not asked
  // for here.
  if (const FakeUser *u = userForToken(request.bearer())) logged.userId = u->id;
  logged.serial = nextSerial_++;
  log_.push_back(logged);
  ++waiting_;

  std::optional<HttpReply> reply;
  if (override_) reply = override_(logged);

  int delay = 0;
  bool loseReply = false;
  // An override's "reply lost" is carried out, then its answer is lost.
  const bool overridden = reply.has_value();
  if (reply && reply->routeFirst) {
    loseReply = true;
    delay = reply->delayMs;
    reply.reset();
  }
  if (!overridden) {
    // The first matching script is used, in the order they were added, and an empty method matches
    // any. The reply is copied before its entry may be erased. With `times` 2 the entry goes at
    // its second use; 0 or less still serves one request.
    for (auto it = scripted_.begin(); it != scripted_.end(); ++it) {
      if ((!it->method.isEmpty() && it->method != request.method) || !request.path.startsWith(it->pathPrefix))
        continue;
      HttpReply scripted = it->reply;
      if (--it->remaining <= 0) scripted_.erase(it);
      if (scripted.routeFirst) loseReply = true;
      // A script with status 0 that neither drops nor routes first is a plain delay: the request
      // is still routed, `delayMs` later.
      if (!scripted.routeFirst && (scripted.drop || scripted.status != 0)) reply = scripted;
      else delay = scripted.delayMs;
      break;
    }
  }
  // The longest matching delay wins: a script's 50 ms with prefixes asking for 100 and 200 gives
  // 200. A canned reply ignores this value and waits its own `delayMs`.
  for (const auto &[prefix, ms] : delays_)
    if (request.path.startsWith(prefix)) delay = std::max(delay, ms);

  const bool keepAlive = request.header("connection").toLower() != "close";
  const QString path = request.path;
  maxInFlight_[path] = std::max(maxInFlight_[path], ++inFlight_[path]);
  // The timers have `this` as their context, so they do not fire once the backend is destroyed.
  // Even a delay of 0 goes through the event loop, so `dispatch` returns before the answer is
  // sent.
  if (reply) {
    const HttpReply r = *reply;
    QTimer::singleShot(r.delayMs, this, [this, socket, logged, r, keepAlive] { answer(socket, logged, r, keepAlive); });
    return;
  }
  // Routed after the delay, so state changes land when the answer goes out.
  auto routeAndAnswer = [this, socket, logged, keepAlive, loseReply] {
    const HttpReply routed = route(logged);
    answer(socket, logged, loseReply ? HttpReply::dropped() : routed, keepAlive);
  };
  // A held request keeps its delay, which starts to count at the release. Canned replies have
  // already left above and are not held.
  for (const QString &prefix : holds_) {
    if (!path.startsWith(prefix)) continue;
    held_.push_back([this, delay, routeAndAnswer] { QTimer::singleShot(delay, this, routeAndAnswer); });
    return;
  }
  QTimer::singleShot(delay, this, routeAndAnswer);
}

// The prefixes are cleared first, so requests that come from now on pass. The list is swapped out,
// so a later call cannot start the same requests twice.
void FakeBackend::releaseHeld() {
  holds_.clear();
  std::vector<std::function<void()>> held;
  held.swap(held_);
  for (auto &start : held) start();
}

// Runs to its end even when the client has gone or the reply is dropped, so the counts still come
// down. `answered` therefore means that the backend has finished with the request, not that the
// client received something.
void FakeBackend::answer(QPointer<QTcpSocket> socket, const LoggedRequest &request, const HttpReply &reply,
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

HttpReply FakeBackend::route(const LoggedRequest &request) {
  const QString &path = request.request.path;
  if (path.startsWith(QLatin1String("/auth/v1/"))) return handleAuth(*this, request);
  // This test must come before the one for "/rest/v1/", which matches these paths too and would
  // hand procedure calls to the table handler.
  if (path.startsWith(QLatin1String("/rest/v1/rpc/"))) return handleRpc(*this, request);
  if (path.startsWith(QLatin1String("/rest/v1/"))) return handleTables(*this, request);
  if (path.startsWith(QLatin1String("/functions/v1/"))) return handleFunctions(*this, request);
  return HttpReply::text(404, "not found");
}

void FakeBackend::send(QPointer<QTcpSocket> socket, const HttpReply &reply, bool keepAlive) {
  // The pointer is null once the socket has been destroyed, which can happen during a delay or a
  // hold.
  if (!socket) return;
  if (reply.drop) {
    // `abort` closes at once without writing a response, so the client sees a lost connection
    // instead of an HTTP status.
    socket->abort();
    return;
  }
  socket->write(responseHead(reply.status, reply.headers, reply.body.size(), keepAlive) + reply.body);
  if (!keepAlive) socket->disconnectFromHost();
}

// --- users and tokens ---

FakeUser &FakeBackend::addUser(const QString &email, const QString &password, bool confirmed) {
  FakeUser u;
  u.id = fake_backend_detail::newUuid();
  u.email = email;
  u.password = password;
  u.confirmed = confirmed;
  users_.push_back(u);
  QJsonObject profile;
  profile.insert(QStringLiteral("id"), u.id);
  profile.insert(QStringLiteral("username"), email);
  profile.insert(QStringLiteral("is_dev"), QJsonValue::Null);
  tables_.insert(QStringLiteral("profiles"), profile);
  return users_.back();
}

// The column holds true or null, not false, which matches the null that `addUser` starts with. An
// unknown id changes nothing.
void FakeBackend::setDeveloper(const QString &userId, bool developer) {
  for (QJsonObject &row : tables_.rows(QStringLiteral("profiles")))
    if (row.value(QStringLiteral("id")).toString() == userId)
      row.insert(QStringLiteral("is_dev"), developer ? QJsonValue(true) : QJsonValue(QJsonValue::Null));
}

FakeUser *FakeBackend::userByEmail(const QString &email) {
  for (FakeUser &u : users_)
    if (u.email.compare(email, Qt::CaseInsensitive) == 0) return &u;
  return nullptr;
}

FakeUser *FakeBackend::userById(const QString &id) {
  for (FakeUser &u : users_)
    if (u.id == id) return &u;
  return nullptr;
}

std::optional<FakeMail> FakeBackend::lastMailTo(const QString &email) const {
  for (auto it = outbox_.rbegin(); it != outbox_.rend(); ++it)
    if (it->to.compare(email, Qt::CaseInsensitive) == 0) return *it;
  return std::nullopt;
}

// `exp` is in whole seconds: at 1000.7 with a lifetime of 60 it is 1060. The random `jti` keeps
// two tokens minted for one user within the same second distinct.
QString FakeBackend::accessTokenFor(const QString &userId, int lifetime) const {
  QJsonObject claims;
  claims.insert(QStringLiteral("sub"), userId);
  claims.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
  claims.insert(QStringLiteral("exp"), std::floor(platform::Date::now().timeIntervalSince1970()) + lifetime);
  claims.insert(QStringLiteral("jti"), fake_backend_detail::newUuid());
  return tokens_.mint(claims);
}

// Tokens are the keys, so a new one leaves the user's earlier ones in place.
QString FakeBackend::issueRefreshToken(const QString &userId) {
  const QString token = fake_backend_detail::randomToken();
  refreshTokens_[token] = userId;
  return token;
}

QJsonObject FakeBackend::userJson(const FakeUser &user) const {
  QJsonObject o;
  o.insert(QStringLiteral("id"), user.id);
  o.insert(QStringLiteral("aud"), QStringLiteral("authenticated"));
  o.insert(QStringLiteral("role"), QStringLiteral("authenticated"));
  o.insert(QStringLiteral("email"), user.email);
  o.insert(QStringLiteral("phone"), user.phone);
  if (user.pendingEmail) o.insert(QStringLiteral("new_email"), *user.pendingEmail);
  return o;
}

QJsonObject FakeBackend::sessionFor(const FakeUser &user) {
  // The clock is read here before `accessTokenFor` reads it again, so `expires_at` may fall a
  // second before the token's own `exp`, but not after it unless the clock is set back.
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

// An expired token still returns its user, with `expired` set, so a caller can tell it from a bad
// one. Null means an empty token, a failed verification or a user who does not exist, and
// `expired` is then false.
const FakeUser *FakeBackend::userForToken(const QString &token, bool *expired) const {
  if (expired) *expired = false;
  if (token.isEmpty()) return nullptr;
  const auto claims = tokens_.verify(token);
  if (!claims) return nullptr;
  const QString sub = claims->value(QStringLiteral("sub")).toString();
  for (const FakeUser &u : users_) {
    if (u.id != sub) continue;
    if (expired) *expired = FakeTokens::isExpired(*claims);
    return &u;
  }
  return nullptr;
}

// --- procedures and functions ---

HttpReply FakeBackend::callProcedure(const QString &name, const QJsonObject &args, const LoggedRequest &request) {
  const auto it = procedures_.find(name);
  if (it == procedures_.end())
    return HttpReply::postgrestError(
        404, QStringLiteral("PGRST202"),
        QStringLiteral("Could not find the function public.%1 without parameters in the schema cache").arg(name));
  return it->second(args, request);
}

FakeBackend::Function FakeBackend::function(const QString &name) const {
  const auto it = functions_.find(name);
  return it == functions_.end() ? Function() : it->second;
}

// --- test hooks and the log ---

void FakeBackend::scriptFailure(const QByteArray &method, const QString &pathPrefix, HttpReply reply, int times) {
  scripted_.push_back({method, pathPrefix, reply, times});
}

// The path must match exactly here, whereas scripts, delays and holds match by prefix.
std::vector<LoggedRequest> FakeBackend::requests(const QByteArray &method, const QString &path) const {
  std::vector<LoggedRequest> out;
  for (const LoggedRequest &r : log_)
    if ((method.isEmpty() || r.request.method == method) && r.request.path == path) out.push_back(r);
  return out;
}

int FakeBackend::answered(const QByteArray &method, const QString &path) const {
  int n = 0;
  for (const LoggedRequest &r : log_)
    if (r.answered && (method.isEmpty() || r.request.method == method) && r.request.path == path) ++n;
  return n;
}

int FakeBackend::waiting() const { return waiting_; }

bool FakeBackend::waitUntil(const std::function<bool()> &predicate, int timeoutMs) const {
  return vantry_test::runUntil(predicate, timeoutMs);
}

bool FakeBackend::waitForRequests(const QByteArray &method, const QString &path, int n, int timeoutMs) const {
  return waitUntil([&] { return count(method, path) >= n; }, timeoutMs);
}

// Answers already in the log count towards `n`, so a second wait on the same path has to ask for
// the running total.
bool FakeBackend::waitForAnswers(const QByteArray &method, const QString &path, int n, int timeoutMs) const {
  return waitUntil([&] { return answered(method, path) >= n; }, timeoutMs);
}

void FakeBackend::defineStandardSchema() {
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
  installStandardProcedures(*this);
  defineDelayWaivers(*this);
  // Must run after the two filter-status tables are defined above, because it looks them up and
  // hooks into them without testing the result.
  installFilterTables(*this);
  installSocialTables(*this);
  installWalletTables(*this);
  installContractTables(*this);
  installPokeTables(*this);
  installFeedbackTables(*this);
  installUserHabitTables(*this);
}

}  // namespace fake
