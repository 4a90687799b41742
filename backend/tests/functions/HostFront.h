// The host's auth API and REST layer in front of the tests' PostgreSQL, only
// as much as the functions use: GET /auth/v1/user answers for a token it
// signed whose user is in auth.users, and POST or PATCH on /rest/v1/<table>
// with the service key runs in PostgreSQL as service_role, past row security
// as the host's REST layer does for that key.
#pragma once

#include "backend/local/LocalHttp.h"
#include "backend/local/LocalTokens.h"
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

 private:
  fake::HttpReply answer(const fake::WireRequest &request);
  fake::HttpReply user(const fake::WireRequest &request);
  fake::HttpReply rest(const fake::WireRequest &request);

  PgConnection &db_;
  localbackend::LocalTokens tokens_;
  QString anonKey_, serviceKey_;
  fake::HttpListener listener_;
};

}  // namespace backend_testing
