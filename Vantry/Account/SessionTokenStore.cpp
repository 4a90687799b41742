#include "SessionTokenStore.h"

#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <QJsonValue>

#include <future>

#include <memory>

namespace vantry {
namespace session_token_detail {

const QString kAccess = QStringLiteral("access_token");
const QString kRefresh = QStringLiteral("refresh_token");
const QString kExpires = QStringLiteral("token_expires_at");
const QString kVerifier = QStringLiteral("pkce_code_verifier");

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

std::optional<QString> text(const platform::SecretRead &r) {
  if (r.status != platform::SecretStatus::Found) return std::nullopt;
  return QString::fromUtf8(r.secret);
}

// The worst answer of several reads: a failure outweighs "absent".
platform::SecretStatus worse(platform::SecretStatus a, platform::SecretStatus b) {
  using S = platform::SecretStatus;
  const auto rank = [](S s) { return s == S::Found ? 0 : s == S::Absent ? 1 : s == S::Failed ? 2 : s == S::Locked ? 3 : 4; };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace session_token_detail

// One reading of the keychain, made on the queue.
struct SessionTokenStore::Read {
  std::promise<void> done;
  std::shared_future<void> ready{done.get_future().share()};
  platform::SecretStatus status = platform::SecretStatus::Absent;
  std::optional<QString> access, refresh, expires, verifier;
};

SessionTokenStore::SessionTokenStore() : queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("keychain"))) {}

SessionTokenStore::~SessionTokenStore() = default;  // the queue drains its writes first

void SessionTokenStore::preload() {
  if (preload_ || loaded_) return;
  auto read = std::make_shared<Read>();
  preload_ = read;
  queue_->async([read] {
    namespace d = session_token_detail;
    const QString service = QString::fromLatin1(kService);
    const platform::SecretRead a = platform::Keychain::lookup(service, d::kAccess);
    const platform::SecretRead r = platform::Keychain::lookup(service, d::kRefresh);
    const platform::SecretRead e = platform::Keychain::lookup(service, d::kExpires);
    const platform::SecretRead v = platform::Keychain::lookup(service, d::kVerifier);
    read->status = d::worse(d::worse(a.status, r.status), d::worse(e.status, v.status));
    read->access = d::text(a);
    read->refresh = d::text(r);
    read->expires = d::text(e);
    read->verifier = d::text(v);
    read->done.set_value();
  });
}

platform::SecretStatus SessionTokenStore::readStatus() {
  load();
  return status_;
}

bool SessionTokenStore::reload() {
  load();
  if (status_ == platform::SecretStatus::Found || status_ == platform::SecretStatus::Absent) return true;
  loaded_ = false;
  preload_.reset();
  load();
  return status_ == platform::SecretStatus::Found || status_ == platform::SecretStatus::Absent;
}

void SessionTokenStore::waitForWrites() { queue_->sync([] {}); }


SessionTokenStore &SessionTokenStore::shared() {
  // The keychain's state is made first so it outlives this store, whose queue
  // may still be writing while statics are destroyed at exit.
  [[maybe_unused]] static const bool keychainFirst = (platform::Keychain::hasPendingWrites(), true);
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

void SessionTokenStore::write(const QString &account, const std::optional<QString> &value) {
  queue_->async([account, value] {
    const QString service = QString::fromLatin1(kService);
    if (value) platform::Keychain::write(service, account, value->toUtf8());
    else platform::Keychain::remove(service, account);
  });
}

void SessionTokenStore::load() {
  if (loaded_) return;
  preload();
  preload_->ready.wait();
  loaded_ = true;
  status_ = preload_->status;
  // A value set before the keychain answered is newer than what it held.
  if (!access_) access_ = preload_->access;
  if (!refresh_) refresh_ = preload_->refresh;
  if (!expires_) expires_ = preload_->expires;
  if (!verifier_) verifier_ = preload_->verifier;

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

std::optional<QString> SessionTokenStore::pkceVerifier() {
  load();
  return verifier_;
}

void SessionTokenStore::setPkceVerifier(const std::optional<QString> &verifier) {
  load();
  verifier_ = verifier;
  write(session_token_detail::kVerifier, verifier_);
}

void SessionTokenStore::removeExpiresAt() {
  load();
  expires_.reset();
  write(session_token_detail::kExpires, expires_);
}

}  // namespace vantry
