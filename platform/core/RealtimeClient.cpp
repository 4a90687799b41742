/*
 * Multiplexes channel subscriptions over one plugin-made web socket and keeps that socket alive. A
 * subscribe goes through startJoin(), which records a shared outcome and either sends the join or
 * opens the socket; onOpen() then joins the wanted channels. Incoming frames reach onMessage(),
 * which matches replies to handlers by ref and routes broadcasts to listeners by topic. A loss
 * ends in onClosed(), which fails the joins already sent and schedules a new connection. Socket
 * handlers and timers hold weak pointers to the shared State, while the token and join coroutines
 * hold strong ones, so it outlives their waits.
 */
#include "RealtimeClient.h"

#include "Async.h"
#include "ClockTimers.h"
#include "Log.h"
#include "Plugins.h"
#include "WebSocketPlugin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <coroutine>
#include <vector>

namespace platform {

namespace realtime_detail {

// The socket's functions from the web-socket plugin; null ones when it is missing.
const WebSocketFunctions &webSocket() {
  // The lookup runs once and its result is kept, so a plugin missing at the first call stays
  // missing. connectSocket() tests `make`; the other functions are called only with a socket it
  // made.
  static const WebSocketFunctions functions = [] {
    WebSocketFunctions f{};
    if (auto *table = plugins::function<const WebSocketFunctions *()>("websocket", "vantryWebSocketFunctions"))
      f = *table();
    return f;
  }();
  return functions;
}

// The outcome of one join that any number of subscribe() calls wait for.
struct JoinOutcome {
  std::optional<bool> result;
  std::vector<std::coroutine_handle<>> waiters;
  int timeoutTimer = 0;
  // The first verdict wins: a reply, the time-out and a removal can each call this, and later
  // calls return at once.
  void complete(bool joined) {
    if (result) return;
    result = joined;
    if (timeoutTimer) Clock::cancel(timeoutTimer);
    timeoutTimer = 0;
    // Waiters are taken out before any is resumed, since a resumed coroutine runs right here and
    // may reach this outcome again.
    auto waiting = std::move(waiters);
    for (auto h : waiting) h.resume();
  }
  struct Awaiter {
    std::shared_ptr<JoinOutcome> outcome;
    bool await_ready() const noexcept { return outcome->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { outcome->waiters.push_back(h); }
    bool await_resume() const { return *outcome->result; }
  };
};

using ReplyHandler = std::function<void(bool ok, const QJsonObject &response)>;

}  // namespace realtime_detail
using realtime_detail::JoinOutcome;
using realtime_detail::ReplyHandler;
using realtime_detail::webSocket;

struct RealtimeClient::State : std::enable_shared_from_this<RealtimeClient::State> {
  Options options;
  std::unique_ptr<QObject> socket;  // the plugin's QWebSocket
  bool open = false;
  std::vector<std::shared_ptr<Channel>> channels;
  std::map<std::shared_ptr<Channel>, std::shared_ptr<JoinOutcome>> joins;
  // Each handler runs once: it is taken out of the map before the call, whether a reply or the
  // loss of the socket ends it.
  std::map<QString, ReplyHandler> replies;  // by ref
  qint64 nextRef = 1;
  int heartbeatTimer = 0;
  int heartbeatTimeout = 0;
  QString pendingHeartbeat;
  // Non-zero while a reconnect is due. connectSocket() then does nothing, so new subscribers wait
  // for the timer too.
  int reconnectTimer = 0;
  std::optional<QString> lastToken;

  QString makeRef() { return QString::number(nextRef++); }

  // Drops the frame silently unless the socket is open. An empty joinRef goes out as JSON null, as
  // for the heartbeat, which belongs to no channel.
  void send(const QString &topic, const QString &event, const QJsonObject &payload, const QString &ref,
            const QString &joinRef = {}) {
    if (!socket || !open) return;
    QJsonObject frame{{"topic", topic}, {"event", event}, {"payload", payload}, {"ref", ref}};
    frame.insert(QStringLiteral("join_ref"), joinRef.isEmpty() ? QJsonValue() : QJsonValue(joinRef));
    webSocket().sendText(socket.get(), QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  }

  bool anyWanted() const {
    for (const auto &c : channels)
      if (c->wanted_) return true;
    return false;
  }

  void connectSocket() {
    // Without the plugin nothing connects, and a waiting subscribe ends false through its
    // time-out.
    if (socket || reconnectTimer || !webSocket().make) return;
    std::weak_ptr<State> weak = weak_from_this();
    WebSocketHandlers handlers;
    handlers.connected = [weak](QObject *) {
      if (auto self = weak.lock()) self->onOpen();
    };
    // The pointer comparison ignores a late signal from a socket that State has already released.
    handlers.disconnected = [weak](QObject *s) {
      if (auto self = weak.lock(); self && self->socket.get() == s) self->onClosed();
    };
    // A connection that never opened ends with an error, not always with disconnected().
    handlers.failed = [weak](QObject *s) {
      if (auto self = weak.lock(); self && self->socket.get() == s && !self->open) self->onClosed();
    };
    handlers.message = [weak](QObject *, const QString &text) {
      if (auto self = weak.lock()) self->onMessage(text);
    };
    QNetworkRequest request(options.url);
    if (!options.apiKey.isEmpty()) request.setRawHeader("apikey", options.apiKey.toUtf8());
    // The socket is stored before it is opened because the handlers compare against it: a failure
    // reported from within open() would otherwise be ignored.
    socket.reset(webSocket().make(std::move(handlers)));
    webSocket().open(socket.get(), request);
  }

  void onOpen() {
    open = true;
    if (options.connectionChanged) options.connectionChanged(true);
    scheduleHeartbeat();
    // Walks a copy, because join() starts at once and runs the caller's token provider, which may
    // add or remove channels.
    for (const auto &c : std::vector<std::shared_ptr<Channel>>(channels))
      if (c->wanted_ && !c->joined_) join(c);
  }

  // The socket is gone (dropped, refused or closed): every join ends, and the
  // client comes back after the reconnect delay while channels are wanted.
  void onClosed() {
    open = false;
    // This can run inside a signal of the socket itself, so the deletion waits for the event loop.
    if (socket) socket.release()->deleteLater();
    Clock::cancel(heartbeatTimer);
    Clock::cancel(heartbeatTimeout);
    heartbeatTimer = heartbeatTimeout = 0;
    pendingHeartbeat.clear();
    for (const auto &c : channels) c->joined_ = false;
    // Handlers resume subscribers, who may subscribe again and add replies; moving the map out
    // keeps this loop valid. Only joins already sent have a handler here. One still waiting for
    // the socket keeps its outcome for a later connection or its own time-out.
    auto waiting = std::move(replies);
    for (auto &[ref, handler] : waiting) handler(false, {});
    if (options.connectionChanged) options.connectionChanged(false);
    if (anyWanted() && !reconnectTimer) {
      std::weak_ptr<State> weak = weak_from_this();
      reconnectTimer = Clock::schedule(options.reconnectSeconds, [weak] {
        if (auto self = weak.lock()) {
          self->reconnectTimer = 0;
          if (self->anyWanted()) self->connectSocket();
        }
      });
    }
  }

  void drop() {
    if (!socket) return;
    // Remembered to tell whether abort() already ran onClosed(), which releases the socket; a
    // second run would report the same loss twice.
    QObject *s = socket.get();
    webSocket().abort(s);
    // abort() reports the loss through disconnected() only when it was connected.
    if (socket.get() == s) onClosed();
  }

  void scheduleHeartbeat() {
    std::weak_ptr<State> weak = weak_from_this();
    heartbeatTimer = Clock::schedule(options.heartbeatSeconds, [weak] {
      if (auto self = weak.lock()) self->heartbeat();
    });
  }

  // There is room for one pending ref, so the time-out should be shorter than the interval: with
  // the defaults, a heartbeat sent at 25 s is judged at 35 s, before the next one at 50 s.
  void heartbeat() {
    heartbeatTimer = 0;
    if (!open) return;
    pendingHeartbeat = makeRef();
    send(QStringLiteral("phoenix"), QStringLiteral("heartbeat"), {}, pendingHeartbeat);
    std::weak_ptr<State> weak = weak_from_this();
    const QString ref = pendingHeartbeat;
    heartbeatTimeout = Clock::schedule(options.timeoutSeconds, [weak, ref] {
      auto self = weak.lock();
      if (!self) return;
      self->heartbeatTimeout = 0;
      if (self->pendingHeartbeat != ref) return;
      logWarning(QStringLiteral("realtime: no heartbeat reply; reconnecting"));
      self->drop();
    });
    scheduleHeartbeat();
    // Each heartbeat also asks for the token, so a renewed one reaches the joined channels without
    // a call to refreshAccessToken().
    detach(pushTokenIfChanged(shared_from_this()));
  }

  static QCoro::Task<> pushTokenIfChanged(std::shared_ptr<State> self) {
    if (!self->options.accessToken) co_return;
    const std::optional<QString> token = co_await self->options.accessToken();
    // No token from the provider changes nothing: lastToken stays and no frame is sent.
    if (!token || token == self->lastToken) co_return;
    self->lastToken = token;
    for (const auto &c : self->channels)
      if (c->joined_)
        self->send(c->topic_, QStringLiteral("access_token"), QJsonObject{{"access_token", *token}}, self->makeRef(),
                   c->joinRef_);
  }

  void join(const std::shared_ptr<Channel> &c) { detach(sendJoin(shared_from_this(), c)); }

  static QCoro::Task<> sendJoin(std::shared_ptr<State> self, std::shared_ptr<Channel> c) {
    std::optional<QString> token;
    if (self->options.accessToken) token = co_await self->options.accessToken();
    // While the token was fetched the socket may have closed, or the channel been removed or
    // joined. Returning here leaves the outcome open for a later onOpen(), a removal or the
    // time-out.
    if (!self->open || !c->wanted_ || c->joined_) co_return;
    if (token) self->lastToken = token;
    const QJsonObject config{{"broadcast", QJsonObject{{"ack", false}, {"self", false}}},
                             {"presence", QJsonObject{{"key", ""}}},
                             {"postgres_changes", QJsonArray()},
                             {"private", c->isPrivate_}};
    QJsonObject payload{{"config", config}};
    if (token) payload.insert(QStringLiteral("access_token"), *token);
    const QString ref = self->makeRef();
    c->joinRef_ = ref;
    std::weak_ptr<State> weak = self;
    // Registered before the frame is sent, so the reply always finds it. It outlives the
    // subscriber's time-out: a late "ok" still marks the channel joined.
    self->replies[ref] = [weak, c, ref](bool ok, const QJsonObject &response) {
      auto state = weak.lock();
      if (!state) return;
      // Only the latest join counts: if refs "3" and "7" were both sent, an "ok" for "3" does not
      // mark the channel joined.
      if (ok && c->wanted_ && c->joinRef_ == ref) c->joined_ = true;
      // onClosed() passes an empty response, so a lost socket is not logged as a refusal.
      if (!ok && !response.isEmpty())
        logWarning(QStringLiteral("realtime: join of %1 refused: %2")
                       .arg(c->topic_, response.value(QStringLiteral("reason")).toString()));
      if (auto it = state->joins.find(c); it != state->joins.end()) {
        auto outcome = it->second;
        state->joins.erase(it);
        outcome->complete(c->joined_);
      }
    };
    self->send(c->topic_, QStringLiteral("phx_join"), payload, ref, ref);
  }

  // Text that is not a JSON object parses to an empty frame, whose empty topic matches no channel,
  // and is dropped.
  void onMessage(const QString &text) {
    const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString topic = frame.value(QStringLiteral("topic")).toString();
    const QString event = frame.value(QStringLiteral("event")).toString();
    const QJsonObject payload = frame.value(QStringLiteral("payload")).toObject();
    const QString ref = frame.value(QStringLiteral("ref")).toString();
    if (event == u"phx_reply") {
      if (!ref.isEmpty() && ref == pendingHeartbeat) {
        pendingHeartbeat.clear();
        Clock::cancel(heartbeatTimeout);
        heartbeatTimeout = 0;
        return;
      }
      const auto it = replies.find(ref);
      if (it == replies.end()) return;
      // Moved out and erased first, because the handler resumes subscribers who may change
      // `replies`.
      ReplyHandler handler = std::move(it->second);
      replies.erase(it);
      handler(payload.value(QStringLiteral("status")).toString() == u"ok",
              payload.value(QStringLiteral("response")).toObject());
      return;
    }
    const std::shared_ptr<Channel> c = channelFor(topic);
    if (!c) return;
    if (event == u"broadcast") {
      if (!c->joined_) return;
      // The frame's own event is just "broadcast"; the name that listeners registered for sits
      // inside the payload.
      const QString name = payload.value(QStringLiteral("event")).toString();
      // A listener may remove others (or itself) while they are called.
      std::vector<int> ids;
      for (const auto &[id, entry] : c->listeners_)
        if (entry.first == name) ids.push_back(id);
      for (int id : ids) {
        const auto it = c->listeners_.find(id);
        if (it == c->listeners_.end()) continue;
        // A copy, so the function survives if it removes its own entry while running.
        auto listener = it->second.second;
        listener(payload);
      }
    } else if (event == u"phx_close" || event == u"phx_error") {
      // The server ended this channel only: join it again after the delay.
      c->joined_ = false;
      std::weak_ptr<State> weak = weak_from_this();
      // This timer's id is not kept, so nothing cancels it; the conditions are checked again when
      // it fires.
      Clock::schedule(options.reconnectSeconds, [weak, c] {
        auto self = weak.lock();
        if (self && self->open && c->wanted_ && !c->joined_) self->join(c);
      });
    }
  }

  // Wants the channel joined and starts the join (connecting first when
  // needed) unless one is under way; the outcome ends it, or the time-out.
  std::shared_ptr<JoinOutcome> startJoin(const std::shared_ptr<Channel> &c) {
    c->wanted_ = true;
    if (std::find(channels.begin(), channels.end(), c) == channels.end()) channels.push_back(c);
    // Later callers share the outcome of the join under way, together with its time-out.
    std::shared_ptr<JoinOutcome> &outcome = joins[c];
    if (outcome) return outcome;
    outcome = std::make_shared<JoinOutcome>();
    std::weak_ptr<State> weak = weak_from_this();
    std::weak_ptr<JoinOutcome> weakOutcome = outcome;
    outcome->timeoutTimer = Clock::schedule(options.timeoutSeconds, [weak, c, weakOutcome] {
      auto self = weak.lock();
      auto o = weakOutcome.lock();
      if (!self || !o) return;
      o->timeoutTimer = 0;
      // Erases the entry only if it is still this attempt's; a newer join of the same channel
      // keeps its own.
      if (auto it = self->joins.find(c); it != self->joins.end() && it->second == o) self->joins.erase(it);
      o->complete(false);
    });
    // `outcome` refers into the map, and its entry may be erased while the calls below run; this
    // copy stays valid.
    const std::shared_ptr<JoinOutcome> started = outcome;
    if (open)
      join(c);
    else
      connectSocket();
    return started;
  }

  std::shared_ptr<Channel> channelFor(const QString &topic) const {
    for (const auto &c : channels)
      if (c->topic_ == topic) return c;
    return nullptr;
  }
};

// Only https becomes wss; any other scheme becomes ws. Trailing slashes go first, so the path
// "/base//" gives "/base/realtime/v1/websocket". A query in the base URL is replaced.
QUrl RealtimeClient::websocketURL(const QString &baseURL, const QString &apiKey) {
  QUrl url(baseURL);
  url.setScheme(url.scheme() == u"https" ? QStringLiteral("wss") : QStringLiteral("ws"));
  QString path = url.path();
  while (path.endsWith(u'/')) path.chop(1);
  url.setPath(path + QStringLiteral("/realtime/v1/websocket"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("apikey"), apiKey);
  query.addQueryItem(QStringLiteral("vsn"), QStringLiteral("1.0.0"));
  url.setQuery(query);
  return url;
}

RealtimeClient::RealtimeClient(Options options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
}

RealtimeClient::~RealtimeClient() {
  Clock::cancel(state_->heartbeatTimer);
  Clock::cancel(state_->heartbeatTimeout);
  Clock::cancel(state_->reconnectTimer);
  // Subscribers still waiting are not resumed: their owner is going away with us.
  state_->joins.clear();
  state_->channels.clear();
  if (QObject *socket = state_->socket.release()) {
    // Nothing may reach the state from the socket once we are gone.
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    webSocket().abort(socket);
    socket->deleteLater();
  }
}

// Each call makes a new object, even for a name used before. Messages go to the first subscribed
// channel with the topic, so share one object per name.
std::shared_ptr<RealtimeClient::Channel> RealtimeClient::channel(const QString &name, bool isPrivate) {
  auto c = std::make_shared<Channel>();
  c->topic_ = QStringLiteral("realtime:") + name;
  c->isPrivate_ = isPrivate;
  return c;
}

QCoro::Task<bool> RealtimeClient::subscribe(std::shared_ptr<Channel> c) {
  if (c->joined_) co_return true;
  // GCC 12 mishandles references and temporaries held across co_await: the
  // setup lives in a plain function and the awaiter is a named local.
  const std::shared_ptr<JoinOutcome> outcome = state_->startJoin(c);
  JoinOutcome::Awaiter awaiter{outcome};
  const bool joined = co_await awaiter;
  co_return joined;
}

QCoro::Task<> RealtimeClient::removeChannel(std::shared_ptr<Channel> c) {
  // Keeps the state alive if a subscriber resumed below destroys the client.
  std::shared_ptr<State> s = state_;
  c->wanted_ = false;
  c->listeners_.clear();
  if (c->joined_) s->send(c->topic_, QStringLiteral("phx_leave"), {}, s->makeRef(), c->joinRef_);
  c->joined_ = false;
  std::erase(s->channels, c);
  if (auto it = s->joins.find(c); it != s->joins.end()) {
    auto outcome = it->second;
    // Erased before completing, so a resumed subscriber that subscribes again starts a fresh join.
    s->joins.erase(it);
    outcome->complete(false);
  }
  // With nothing left to listen to, the socket closes rather than heartbeats.
  if (!s->anyWanted()) {
    Clock::cancel(s->reconnectTimer);
    // Zeroed so that a later subscribe connects at once.
    s->reconnectTimer = 0;
    if (s->socket) {
      // Released before closing, so the disconnected handler no longer recognises the socket and
      // onClosed() does not treat this as a loss.
      QObject *socket = s->socket.release();
      s->open = false;
      Clock::cancel(s->heartbeatTimer);
      Clock::cancel(s->heartbeatTimeout);
      s->heartbeatTimer = s->heartbeatTimeout = 0;
      webSocket().close(socket);
      socket->deleteLater();
    }
  }
  co_return;
}

int RealtimeClient::onBroadcast(const std::shared_ptr<Channel> &c, const QString &event,
                                std::function<void(const QJsonObject &)> listener) {
  // Ids are unique across all channels and clients. The listener map is ordered by id, so
  // listeners are called in the order they registered.
  static int nextListener = 1;
  const int id = nextListener++;
  c->listeners_[id] = {event, std::move(listener)};
  return id;
}

void RealtimeClient::removeListener(const std::shared_ptr<Channel> &c, int id) { c->listeners_.erase(id); }

QCoro::Task<> RealtimeClient::refreshAccessToken() { co_await State::pushTokenIfChanged(state_); }

bool RealtimeClient::isConnected() const { return state_->open; }

bool RealtimeClient::isHeartbeatPending() const { return !state_->pendingHeartbeat.isEmpty(); }

int RealtimeClient::joinedChannelCount() const {
  int n = 0;
  for (const auto &c : state_->channels) n += c->joined_ ? 1 : 0;
  return n;
}

}  // namespace platform
