// A client of the backend's realtime endpoint: Phoenix channels (JSON frames
// {topic, event, payload, ref, join_ref}) over one WebSocket. Channels are
// joined as private ones with the user's access token; a heartbeat on
// "phoenix" keeps the socket alive, a heartbeat left unanswered drops it, and
// after a loss the client reconnects and joins every channel it had joined
// again. Its timers run on platform::Clock, so tests move time by hand.
// Main thread only.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace platform {

class RealtimeClient {
 public:
  struct Options {
    QUrl url;  // ws(s)://…/realtime/v1/websocket with the apikey in the query
    QString apiKey;
    // The access token channels join with; none leaves the join to the backend's verdict.
    std::function<QCoro::Task<std::optional<QString>>()> accessToken;
    double heartbeatSeconds = 25;
    double timeoutSeconds = 10;  // a join or heartbeat reply later than this counts as lost
    double reconnectSeconds = 7;
    // Hears the socket open (true), and each loss or failed attempt to connect
    // (false): the server's state before any request fails.
    std::function<void(bool open)> connectionChanged;
  };

  // The socket address for a backend base URL: http(s) becomes ws(s), then
  // "/realtime/v1/websocket" with the apikey and the protocol version.
  static QUrl websocketURL(const QString &baseURL, const QString &apiKey);

  explicit RealtimeClient(Options options);
  ~RealtimeClient();
  RealtimeClient(const RealtimeClient &) = delete;
  RealtimeClient &operator=(const RealtimeClient &) = delete;

  class Channel;
  // A channel named "realtime:<name>"; not joined until subscribe().
  std::shared_ptr<Channel> channel(const QString &name, bool isPrivate = true);
  // Joins the channel (connecting first when needed); true when the backend
  // accepted the join, false when it refused or did not answer in time. A
  // channel that did not join stays wanted and is joined again on reconnect.
  QCoro::Task<bool> subscribe(std::shared_ptr<Channel> channel);
  // Leaves the channel ("phx_leave") and forgets it; its listeners hear nothing more.
  QCoro::Task<> removeChannel(std::shared_ptr<Channel> channel);
  // Calls `listener` with the broadcast's message ({"type", "event", "payload"})
  // for every broadcast of `event` on the channel; returns an id for removeListener.
  int onBroadcast(const std::shared_ptr<Channel> &channel, const QString &event,
                  std::function<void(const QJsonObject &)> listener);
  void removeListener(const std::shared_ptr<Channel> &channel, int id);
  // Asks the token provider again and, when the token changed, pushes it
  // ("access_token") to every joined channel.
  QCoro::Task<> refreshAccessToken();

  bool isConnected() const;
  // A heartbeat is out and its reply has not come yet.
  bool isHeartbeatPending() const;
  int joinedChannelCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class RealtimeClient::Channel {
 public:
  QString topic() const { return topic_; }
  bool isJoined() const { return joined_; }

 private:
  friend class RealtimeClient;
  friend struct RealtimeClient::State;
  QString topic_;
  bool isPrivate_ = true;
  bool wanted_ = false;  // subscribed and not removed: joined again after a reconnect
  bool joined_ = false;
  QString joinRef_;
  std::map<int, std::pair<QString, std::function<void(const QJsonObject &)>>> listeners_;
};

}  // namespace platform
