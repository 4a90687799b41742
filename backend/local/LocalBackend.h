// The local backend, one machine's stand-in for the hosted backend (the app run by hand, and the tests): an
// HTTP/1.1 server on 127.0.0.1 that speaks the auth API ("/auth/v1/"), the
// table API ("/rest/v1/<table>"), remote procedures ("/rest/v1/rpc/<name>") and
// functions ("/functions/v1/<name>") over in-memory users and tables.
//
// Every request goes first through the test's override hook, then through the
// scripted failures (status, delay, dropped connection), then to its route
// family (one handler file each: AuthRoutes, TableRoutes, RpcRoutes,
// FunctionRoutes). Replies are always sent from the event loop, never inline.
// Every request is logged when it arrives and marked when its answer goes out,
// so a test waits for exactly the requests it expects. Tokens are signed JWTs whose "exp" is
// read on platform::Clock, so a test that fixes the clock ages them too.
//
// Two store kinds: in memory (the tests'), or durable (`useDurableStore`, the
// local backend a person runs), where each request's changes are committed to
// SQLite before its answer goes out.
#pragma once

#include "backend/local/LocalHttp.h"
#include "backend/local/LocalTables.h"
#include "backend/local/LocalTokens.h"
#include "backend/local/PasswordHash.h"
#include "backend/local/http/HttpListener.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace localbackend {

struct LocalUser {
  QString id;
  QString email;
  QString passwordHash;  // empty: no password opens the account
  QString phone;
  bool confirmed = true;
  std::optional<QString> pendingEmail;  // an e-mail change waiting for confirmation
};

// What the auth API would have mailed.
struct LocalMail {
  QString to;
  QString kind;  // "magiclink", "signup", "email_change"
  QString code;  // the six-digit one-time code
  QString tokenHash;
  QString redirectTo;
  // With a proof-key challenge: the code the mailed link hands back and the
  // address the link opens (redirectTo with "code=" added).
  QString authCode;
  QString link;
};

// A request the server has seen, with the user its bearer token named.
struct LoggedRequest {
  HttpRequest request;
  QString userId;         // empty for the anonymous key or no token
  bool answered = false;  // its reply (or dropped connection) has gone out
  quint64 serial = 0;     // the order of arrival
};

class DurableStore;
class LocalBackend;

// A database behind the backend (the local backend program's PostgreSQL):
// the auth API's state is stored there at each commit, and it answers the
// table API and procedures itself, under each caller's role.
class BackendDatabase {
 public:
  virtual ~BackendDatabase() = default;
  // Stores the users, refresh tokens and one-use codes as they are now.
  virtual bool storeAuth(const LocalBackend &backend, QString *error) = 0;
  // Answers a "/rest/v1/" request whose key and token were checked; `answer`
  // is called once, from the event loop.
  virtual void serveRest(const LoggedRequest &request, std::function<void(HttpReply)> answer) = 0;
};

// Where and how a durable store keeps its data.
struct DurableSettings {
  QString databasePath;
  // The server's own token-signing key (not a user's secret); empty: a random one.
  QByteArray signingKey;
  PasswordCost passwordCost = PasswordCost::Interactive;
};

// The in-memory engine (MemoryBackend: the tests' fake and its tables,
// rules, procedures and functions in C++), when a backend has one.
struct MemoryEngine {
  bool (*commit)(LocalBackend &backend, QString *error);
  HttpReply (*route)(LocalBackend &backend, const LoggedRequest &request);  // tables, procedures, functions
  void (*userAdded)(LocalBackend &backend, const LocalUser &user);
  void (*authChanged)(LocalBackend &backend);
  bool (*mayJoin)(LocalBackend &backend, const QString &userId, const QString &channel);
};

class LocalBackend : public QObject {
 public:
  LocalBackend();
  ~LocalBackend() override;

  // Keeps everything in the SQLite database of `settings` from now on, after
  // loading what it holds (users and rows made before are replaced). An error
  // text when it cannot be opened; `setAside` names an unreadable file moved aside.
  std::optional<QString> useDurableStore(const DurableSettings &settings, QString *setAside = nullptr);
  // Keeps the auth state in `database` and hands it the table API from now
  // on (not owned; it outlives the backend's serving). Its state replaces
  // what was held: `users`, `refreshTokens` and the codes as it read them.
  void useDatabase(BackendDatabase *database) {
    database_ = database;
    passwordCost_ = PasswordCost::Interactive;
    randomCodes_ = true;
  }
  struct AuthState {
    std::deque<LocalUser> users;
    std::map<QString, QString> refreshTokens;                      // token → user id
    std::map<QString, QString> otpCodes;                           // email (lower-case) → code
    std::map<QString, std::pair<QString, QString>> tokenHashes;    // hash → (email, type)
    std::map<QString, std::pair<QString, QString>> authCodes;      // code → (user id, challenge)
  };
  AuthState authState() const { return {users_, refreshTokens_, otpCodes_, tokenHashes_, authCodes_}; }
  void setAuthState(AuthState state);
  // The service key (the role service_role): what the functions the backend
  // runs use to write past row security, as a host gives them.
  QString serviceKey() const { return serviceKey_; }
  // Signs the server's tokens with `key` (the local backend's own key file).
  void useSigningKey(const QByteArray &key) { setSigningKey(key); }
  bool isDurable() const { return durable_ != nullptr || database_ != nullptr; }
  DurableStore *durableStore() const { return durable_.get(); }
  const MemoryEngine *engine() const { return engine_; }
  // Writes what changed to the durable store (a no-op in memory); the backend
  // calls it after each request, before answering.
  bool commit(QString *error = nullptr);
  // The durable store, with every change so far committed so that its index
  // finds rows by position; null in memory (or when the commit failed).
  DurableStore *committedIndex() { return durable_ && commit() ? durable_.get() : nullptr; }
  PasswordCost passwordCost() const { return passwordCost_; }
  // Refuses requests whose Host is not 127.0.0.1 or localhost (with any port),
  // as a server a browser could reach must.
  bool requireLocalHost = false;
  // A server left running keeps no log of its requests.
  bool keepLog = true;

  // Listens on 127.0.0.1; port 0 picks a free one.
  bool listen(quint16 port = 0);
  QString url() const;  // "http://127.0.0.1:<port>"
  QString anonKey() const { return anonKey_; }
  // The anonymous key, or the one an earlier release gave for the same signing key.
  bool isAnonKey(const QString &key) const { return key == anonKey_ || key == earlierAnonKey_; }
  // A key the API takes: the anonymous one, or the service key.
  bool isApiKey(const QString &key) const { return isAnonKey(key) || (!key.isEmpty() && key == serviceKey_); }

  // --- auth state ---
  LocalUser &addUser(const QString &email, const QString &password, bool confirmed = true);
  // Marks the user's profile row a developer's (is_dev), or clears the mark.
  void setDeveloper(const QString &userId, bool developer = true);
  LocalUser *userByEmail(const QString &email);
  LocalUser *userById(const QString &id);
  void setPassword(LocalUser &user, const QString &password);
  bool passwordMatches(const LocalUser &user, const QString &password) const;
  // A deque: references handed out stay valid as users are added.
  std::deque<LocalUser> &users() { return users_; }
  // Sign-up without confirmation gives a session at once.
  bool autoConfirmSignUps = false;
  // E-mail changes wait for the new address to confirm them.
  bool secureEmailChange = true;
  int accessTokenLifetime = 3600;  // seconds
  QStringList enabledOAuthProviders{QStringLiteral("google")};
  QString oauthUserEmail = QStringLiteral("oauth.user@vantry.test");
  std::vector<LocalMail> &outbox() { return outbox_; }
  std::optional<LocalMail> lastMailTo(const QString &email) const;
  std::function<void(const LocalMail &)> onMail;  // the tool prints them
  // An access token for a user, expiring `lifetime` seconds from now (may be negative).
  QString accessTokenFor(const QString &userId, int lifetime = 3600) const;
  QString issueRefreshToken(const QString &userId);
  bool isRefreshTokenValid(const QString &token) const { return refreshTokens_.count(token) > 0; }
  // A one-use code for the proof-key grant, bound to a user and a challenge.
  QString issueAuthCode(const QString &userId, const QString &codeChallenge);
  // A full auth reply (tokens and user) for a user.
  QJsonObject sessionFor(const LocalUser &user);
  QJsonObject userJson(const LocalUser &user) const;
  // The user named by a bearer token; `expired` tells a good but expired token.
  const LocalUser *userForToken(const QString &token, bool *expired = nullptr) const;

  // --- tables, procedures and functions ---
  LocalTables &tables() { return tables_; }
  using Procedure = std::function<HttpReply(const QJsonObject &args, const LoggedRequest &request)>;
  void setProcedure(const QString &name, Procedure procedure) { procedures_[name] = std::move(procedure); }
  void removeProcedure(const QString &name) { procedures_.erase(name); }
  bool hasProcedure(const QString &name) const { return procedures_.count(name) > 0; }
  HttpReply callProcedure(const QString &name, const QJsonObject &args, const LoggedRequest &request);
  using Function = std::function<HttpReply(const LoggedRequest &request)>;
  void setFunction(const QString &name, Function function) { functions_[name] = std::move(function); }
  Function function(const QString &name) const;
  // A function that answers later (it asks another service): `answer` is
  // called once, from the event loop.
  using AsyncFunction = std::function<void(const LoggedRequest &request, std::function<void(HttpReply)> answer)>;
  void setAsyncFunction(const QString &name, AsyncFunction function) { asyncFunctions_[name] = std::move(function); }
  // The grading function "verify-images" (when no test installed its own): it
  // checks the token and the body, then answers with the next reply queued here,
  // or, with none queued, a 200 that names the first candidate.
  std::deque<HttpReply> verifyImagesReplies;
  // The poke ids "chat-push" was asked to deliver, in order.
  std::vector<QString> chatPushes;

  // --- realtime ---
  // The backend's own broadcasts (its table triggers) go to the realtime
  // server serving it, if one is (LocalRealtime installs itself here).
  using Broadcaster = std::function<void(const QString &channel, const QString &event, const QJsonObject &payload)>;
  Broadcaster broadcaster;
  void broadcast(const QString &channel, const QString &event, const QJsonObject &payload) const {
    if (broadcaster) broadcaster(channel, event, payload);
  }
  // A connection whose first request asks for a WebSocket upgrade is handed
  // here untouched (LocalRealtime::serveOn), so realtime shares the backend's port.
  void setUpgradeHandler(std::function<void(QTcpSocket *socket)> handler);

  // --- test hooks ---
  // Consulted first; a reply it returns is sent instead of routing
  // (HttpReply::replyLost(): routed, then the answer is lost).
  using Override = std::function<std::optional<HttpReply>(const LoggedRequest &request)>;
  void setOverride(Override hook) { override_ = std::move(hook); }
  // The next `times` requests whose method matches (empty: any) and whose path
  // starts with `pathPrefix` get `reply` (a status and body, a delay, or a drop).
  // A reply with drop false and status 0 is routed normally after its delay.
  // A client may resend a request whose connection dropped before any answer,
  // so a test that wants a transport failure scripts a few drops (kDropTimes)
  // and clears what is left afterwards.
  void scriptFailure(const QByteArray &method, const QString &pathPrefix, HttpReply reply, int times = 1);
  void clearScriptedFailures() { scripted_.clear(); }
  static constexpr int kDropTimes = 3;
  // The request fails at the transport: its connection drops, resends included.
  void dropNext(const QByteArray &method, const QString &pathPrefix) {
    scriptFailure(method, pathPrefix, HttpReply::dropped(), kDropTimes);
  }
  // Delays every request to a path prefix (routed normally), until cleared.
  void delayPath(const QString &pathPrefix, int ms) { delays_[pathPrefix] = ms; }
  // Requests to a path prefix wait unanswered until releaseHeld(), which
  // routes them (and later ones) as usual: "while the request is out" for as
  // long as the test needs.
  void holdPath(const QString &pathPrefix) { holds_.push_back(pathPrefix); }
  void releaseHeld();

  // --- request log ---
  const std::vector<LoggedRequest> &log() const { return log_; }
  void clearLog() { log_.clear(); }
  std::vector<LoggedRequest> requests(const QByteArray &method, const QString &path) const;
  int count(const QByteArray &method, const QString &path) const {
    return int(requests(method, path).size());
  }
  // The most requests to a path that were waiting for their answer at once.
  int maxConcurrent(const QString &path) const {
    const auto it = maxInFlight_.find(path);
    return it == maxInFlight_.end() ? 0 : it->second;
  }
  // Requests to a path whose answer has gone out.
  int answered(const QByteArray &method, const QString &path) const;
  // Requests arrived whose answer has not gone out yet.
  int waiting() const;

  // Tables the app uses, with their columns, and the built-in procedures.
  void defineStandardSchema();

 protected:
  void useEngine(const MemoryEngine *engine) { engine_ = engine; }

 private:
  void authChanged() {
    if (engine_) engine_->authChanged(*this);
  }
  void announceFriendsData();
  struct Scripted {
    QByteArray method;
    QString pathPrefix;
    HttpReply reply;
    int remaining = 1;
  };
  void dispatch(QPointer<QTcpSocket> socket, HttpRequest request);
  HttpReply route(const LoggedRequest &request);
  void send(QPointer<QTcpSocket> socket, const HttpReply &reply, bool keepAlive);
  void answer(QPointer<QTcpSocket> socket, const LoggedRequest &request, const HttpReply &reply, bool keepAlive);

  friend HttpReply handleAuth(LocalBackend &backend, const LoggedRequest &request);
  friend HttpReply handleTables(LocalBackend &backend, const LoggedRequest &request);

  void commitOrFail(HttpReply &reply);
  // Routes and commits; an exception becomes a 500 with its reason.
  HttpReply routeGuarded(const LoggedRequest &request);
  void setSigningKey(const QByteArray &key);

  HttpListener listener_;
  LocalTokens tokens_;
  // Deleted by the engine that made it (the backend's own code never names the store's).
  using DurableHandle = std::unique_ptr<DurableStore, void (*)(DurableStore *)>;
  DurableHandle durable_{nullptr, nullptr};
  const MemoryEngine *engine_ = nullptr;
  PasswordCost passwordCost_ = PasswordCost::Minimum;
  bool randomCodes_ = false;  // a person's store mails codes nobody can guess
  std::map<QString, AsyncFunction> asyncFunctions_;
  QString anonKey_;
  QString earlierAnonKey_;
  QString serviceKey_;
  BackendDatabase *database_ = nullptr;
  std::deque<LocalUser> users_;
  std::vector<LocalMail> outbox_;
  std::map<QString, QString> refreshTokens_;  // token → user id
  std::map<QString, QString> otpCodes_;       // email (lower-case) → code
  std::map<QString, std::pair<QString, QString>> tokenHashes_;  // hash → (email, type)
  std::map<QString, std::pair<QString, QString>> authCodes_;    // code → (user id, challenge)
  LocalTables tables_;
  std::map<QString, Procedure> procedures_;
  std::map<QString, Function> functions_;
  Override override_;
  std::vector<Scripted> scripted_;
  std::map<QString, int> delays_;
  std::vector<QString> holds_;
  std::vector<std::function<void()>> held_;
  std::map<QString, int> inFlight_, maxInFlight_;  // path → requests waiting for their answer
  std::vector<LoggedRequest> log_;
  quint64 nextSerial_ = 1;
  int waiting_ = 0;
  qint64 nextCode_ = 123456;  // codes are multiples of it: keep them clear of int overflow

  friend class DurableStore;
  friend class MemoryBackend;
  friend HttpReply handleRpc(LocalBackend &backend, const LoggedRequest &request);
  friend HttpReply handleFunctions(LocalBackend &backend, const LoggedRequest &request);
  friend void sendMail(LocalBackend &backend, const QString &to, const QString &kind, const QString &redirectTo,
                       const QString &codeChallenge);
};

// With VANTRY_BACKEND_REQUEST_LOG_DIR set (the tests' runs), every table and
// procedure request and every channel join is noted there as a JSON line with
// the test that sent it, so a later check can ask the real database's
// catalogue whether it answers each.
void noteForSchemaCheck(QJsonObject line);

// Route families (one file each).
HttpReply handleAuth(LocalBackend &backend, const LoggedRequest &request);
HttpReply handleTables(LocalBackend &backend, const LoggedRequest &request);
HttpReply handleRpc(LocalBackend &backend, const LoggedRequest &request);
HttpReply handleFunctions(LocalBackend &backend, const LoggedRequest &request);
void installStandardProcedures(LocalBackend &backend);
void defineDelayWaivers(LocalBackend &backend);
// The filter tables and the filter-status procedures over them (FilterRoutes.cpp).
void installFilterTables(LocalBackend &backend);
// A new catalogue row, as the maintainers publish one: "updated" on "catalog".
void publishCatalog(LocalBackend &backend, int version, const QJsonObject &catalog);
// "app_presence" and "touch_app_presence" (SocialRoutes.cpp).
void installSocialTables(LocalBackend &backend);
// "wallets", "carrots_transactions", "daily_habit_logs", "habit_stakes" (WalletRoutes.cpp).
void installWalletTables(LocalBackend &backend);
// The money contract tables (ContractRoutes.cpp).
void installContractTables(LocalBackend &backend);
// "pokes" and the function "chat-push" (PokeRoutes.cpp).
void installPokeTables(LocalBackend &backend);
// "feedback_messages" (FeedbackRoutes.cpp).
void installFeedbackTables(LocalBackend &backend);
// "user_habits", read and written by the QA runner's backend checks (UserHabitRoutes.cpp).
void installUserHabitTables(LocalBackend &backend);
// Every defined table's bounds on texts and on one insert's rows (TableLimits.cpp).
void installTableLimits(LocalBackend &backend);
// The hosted backend's row rules for the tables every user shares: a user reads
// their own rows and those their friends share, and writes their own. The
// local backend states them; a test states them in its fixture.
void stateSharedRowRules(LocalBackend &backend);
// Its rules on profiles and the names rows copy from them (ProfileRules.cpp).
void stateProfileRules(LocalBackend &backend);
void sendMail(LocalBackend &backend, const QString &to, const QString &kind, const QString &redirectTo,
              const QString &codeChallenge = {});

// Checks "apikey" and the bearer token as the table API and functions do; a
// reply when the request must be refused (bad key, forged or expired token).
std::optional<HttpReply> checkApiAccess(const LocalBackend &backend, const LoggedRequest &request);
// The grading function's checks of token and body; a refusal, or none.
std::optional<HttpReply> checkVerifyImagesRequest(const LoggedRequest &request);
// Its candidates as the backend takes them from the caller's own habits
// ({habitId, name, kind, description}), or the refusal of one it does not hold.
std::variant<QJsonArray, HttpReply> takeGradingCandidates(LocalBackend &backend, const LoggedRequest &request);

}  // namespace localbackend
