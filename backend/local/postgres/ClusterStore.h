// The local backend over its PostgreSQL: the auth API's state in the auth
// schema (stored before each auth answer goes out), the table API and
// procedures answered on a few threads of their own (one connection each,
// so one account's long write never holds another's read), channel joins
// decided by the migrations' rules on realtime.messages, and every broadcast
// the database sends carried to the realtime server.
#pragma once

#include "backend/local/LocalBackend.h"

#include <QObject>
#include <QSocketNotifier>
#include <QThreadPool>

#include <memory>

struct pg_conn;

namespace localbackend {

class ClusterStore : public QObject, public BackendDatabase {
 public:
  ClusterStore(LocalBackend &backend, QString connectionInfo);
  ~ClusterStore() override;

  // Connects, reads the auth state into the backend and starts hearing broadcasts.
  std::optional<QString> open();

  bool storeAuth(const LocalBackend &backend, QString *error) override;
  void serveRest(const LoggedRequest &request, std::function<void(HttpReply)> answer) override;

  // Whether a signed-in user may join "<channel>" (without "realtime:"), as the
  // host's realtime server asks: a row of that topic, read as the user.
  bool mayJoin(const QString &userId, const QString &channel);
  std::optional<QString> setDeveloper(const QString &userId, bool developer);

 private:
  void hearBroadcasts();
  // After a statement of our own on the connection, which may have read wake-ups off it.
  void hearBroadcastsSoon();

  LocalBackend &backend_;
  QString info_;
  pg_conn *main_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
  QThreadPool pool_;
  LocalBackend::AuthState stored_;  // what the database holds, to write only what changed
};

}  // namespace localbackend
