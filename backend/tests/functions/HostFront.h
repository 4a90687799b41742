// The host's auth API and REST layer in front of the tests' PostgreSQL, only
// as much as the functions and the app's tests of them use: GET /auth/v1/user
// answers for a token it signed whose user is in auth.users, and POST or PATCH
// on /rest/v1/<table> runs in PostgreSQL as service_role with the service key
// (past row security, as the host's REST layer does for that key), or as
// authenticated with a user's token and its claims (under row security).
#pragma once

#include "backend/local/LocalHttp.h"
#include "backend/local/LocalTokens.h"
#include "fakes/backend/FakeBackend.h"
#include "fakes/backend/LocalNames.h"
#include "backend/testing/PostgresCluster.h"

namespace backend_testing {

class HostFront {
 public:
  explicit HostFront(PgConnection &db);
  bool listen() { return listener_.listen(); }
  QString url() const { return listener_.url(); }

  QString anonKey() const { return anonKey_; }
  QString serviceKey() const { return serviceKey_; }
  // A user's access token; a negative lifetime gives one already expired.
  QString tokenFor(const QString &userId, qint64 lifetimeSeconds = 3600) const;
  // One project's auth for the app's tests: the local backend signs the
  // users' tokens (on its clock) and its anonymous key is the project's too.
  void takeUsersOf(const fake::FakeBackend &auth) { auth_ = &auth; }

  // One request, as the listener answers it.
  fake::HttpReply answer(const fake::WireRequest &request);

 private:
  // The claims of a user's live token, or why it is refused.
  std::optional<QJsonObject> userClaims(const QByteArray &authorization, QString *why) const;
  fake::HttpReply user(const fake::WireRequest &request);
  fake::HttpReply rest(const fake::WireRequest &request);

  PgConnection &db_;
  const fake::FakeBackend *auth_ = nullptr;
  localbackend::LocalTokens tokens_;
  QString anonKey_, serviceKey_;
  fake::HttpListener listener_;
};

}  // namespace backend_testing
