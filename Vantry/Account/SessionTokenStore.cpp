#include "SessionTokenStore.h"

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

#include <QJsonValue>

#include <memory>

namespace vantry {
namespace session_token_detail {

const QString kAccess = QStringLiteral("access_token");
const QString kRefresh = QStringLiteral("refresh_token");
const QString kExpires = QStringLiteral("token_expires_at");

std::unique_ptr<SessionTokenStore> &instance() {
  static std::unique_ptr<SessionTokenStore> s;
  return s;
}

std::function<bool()> &persistenceProbe() {
  static std::function<bool()> probe;
  return probe;
}

// A defaults value of an older install as text (the expiry was a number).
std::optional<QString> legacyText(const QJsonValue &v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
  return std::nullopt;
}

}  // namespace session_token_detail


SessionTokenStore &SessionTokenStore::shared() {
  auto &s = session_token_detail::instance();
  if (!s) s.reset(new SessionTokenStore());
  return *s;
}

void SessionTokenStore::resetSharedForTesting() { session_token_detail::instance().reset(); }

void SessionTokenStore::setPersistenceProbeForTesting(std::function<bool()> probe) {
  session_token_detail::persistenceProbe() = std::move(probe);
}

bool SessionTokenStore::isPersistent() {
  if (session_token_detail::persistenceProbe()) return session_token_detail::persistenceProbe()();
  return platform::Keychain::isPersistent();
}

std::optional<QString> SessionTokenStore::read(const QString &account) {
  const auto bytes = platform::Keychain::read(QString::fromLatin1(kService), account);
  if (!bytes) return std::nullopt;
  return QString::fromUtf8(*bytes);
}

void SessionTokenStore::write(const QString &account, const std::optional<QString> &value) {
  if (value)
    platform::Keychain::write(QString::fromLatin1(kService), account, value->toUtf8());
  else
    platform::Keychain::remove(QString::fromLatin1(kService), account);
}

void SessionTokenStore::load() {
  if (loaded_) return;
  loaded_ = true;
  access_ = read(session_token_detail::kAccess);
  refresh_ = read(session_token_detail::kRefresh);
  expires_ = read(session_token_detail::kExpires);

  // Tokens of an older install sat in user defaults: move them, then remove them there.
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  QStringList legacy;
  for (const QString &key : {session_token_detail::kAccess, session_token_detail::kRefresh, session_token_detail::kExpires})
    if (defaults.contains(key)) legacy << key;
  if (legacy.isEmpty()) return;
  const auto takeOver = [&](const QString &key, std::optional<QString> &slot) {
    if (!defaults.contains(key) || slot) return;
    slot = session_token_detail::legacyText(defaults.value(key));
    if (slot) write(key, slot);
  };
  takeOver(session_token_detail::kAccess, access_);
  takeOver(session_token_detail::kRefresh, refresh_);
  takeOver(session_token_detail::kExpires, expires_);
  defaults.apply({}, legacy);
  platform::logInfo(QStringLiteral("moved the saved sign-in from settings to the keyring"));
}

std::optional<QString> SessionTokenStore::accessToken() {
  load();
  return access_;
}

std::optional<QString> SessionTokenStore::refreshToken() {
  load();
  return refresh_;
}

double SessionTokenStore::expiresAt() {
  load();
  if (!expires_) return 0;
  bool ok = false;
  const double v = expires_->toDouble(&ok);
  return ok ? v : 0;
}

void SessionTokenStore::setAccessToken(const QString &token) {
  load();
  access_ = token;
  write(session_token_detail::kAccess, access_);
}

void SessionTokenStore::setRefreshToken(const QString &token) {
  load();
  refresh_ = token;
  write(session_token_detail::kRefresh, refresh_);
}

void SessionTokenStore::setExpiresAt(double secondsSince1970) {
  load();
  expires_ = QString::number(secondsSince1970, 'g', 17);
  write(session_token_detail::kExpires, expires_);
}

void SessionTokenStore::removeAccessToken() {
  load();
  access_.reset();
  write(session_token_detail::kAccess, access_);
}

void SessionTokenStore::removeRefreshToken() {
  load();
  refresh_.reset();
  write(session_token_detail::kRefresh, refresh_);
}

void SessionTokenStore::removeExpiresAt() {
  load();
  expires_.reset();
  write(session_token_detail::kExpires, expires_);
}

}  // namespace vantry
