// What the filter's backend clients need of the signed-in account, handed down
// by the sign-in layer (which sits above the filter layer): the backend
// address and key, a valid access token, and the account object whose changes
// mean another user or none; and the backend layer's row cache, which keeps
// friends' device days.
#pragma once

#include "platform/core/Observable.h"

#include <QCoroTask>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

namespace vantry::FilterAccount {

struct Source {
  QString backendURL;  // scheme and host, no trailing slash
  QString anonKey;
  std::function<QCoro::Task<std::optional<QString>>()> validAccessToken;
  std::function<std::optional<QString>()> currentUserId;
  // A stored refresh token: a missing access token then means offline, not signed out.
  std::function<bool()> hasRefreshToken;
  const platform::ObservableObject *account = nullptr;  // publishes sign-in changes
  // A cached value under a kind of row and an id (a user's), and its save.
  std::function<std::optional<QJsonValue>(const QString &key, const QString &id)> readCache;
  std::function<void(const QJsonValue &value, const QString &key, const QString &id)> saveCache;
};

// Called by the session manager whenever one is created.
void install(Source source);
const Source &current();
// None until a source is installed.
QCoro::Task<std::optional<QString>> validAccessToken();
std::optional<QString> currentUserId();

}  // namespace vantry::FilterAccount
