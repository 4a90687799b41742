#include "SessionTokenStore.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/core/SerialQueue.h"
#include "platform/core/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <atomic>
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

// One reading of the keychain, made on the queue; the main thread takes it
// once `done`.
struct SessionTokenStore::Read {
  std::atomic<bool> done{false};
  platform::SecretStatus status = platform::SecretStatus::Absent;
  std::optional<QString> access, refresh, expires, verifier;
};

SessionTokenStore::SessionTokenStore() : queue_(std::make_unique<platform::SerialQueue>(QStringLiteral("keychain"))) {}

SessionTokenStore::~SessionTokenStore() {
  // Whoever waited for this store's answer goes on with the next store.
  for (std::function<void()> &then : waiting_) platform::onMain(std::move(then));
}  // the queue drains its writes first

void SessionTokenStore::preload() {
  if (!read_) startRead(false);
}

void SessionTokenStore::startRead(bool retryRefusedWrites) {
  auto read = std::make_shared<Read>();
  read_ = read;
  // What is set from now on is newer than what this read finds.
  for (Slot *slot : {&access_, &refresh_, &expires_, &verifier_}) slot->changed = false;
  queue_->async([read, retryRefusedWrites] {
    namespace d = session_token_detail;
    if (retryRefusedWrites) platform::Keychain::retryPending();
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
    read->done = true;
    // Before the application exists nothing runs on the main thread yet: the
    // answer is taken there when it next asks (isAnswered, whenAnswered).
    if (!QCoreApplication::instance()) return;
    platform::onMain([read] {
      const auto &store = d::instance();
      if (store && store->read_ == read) store->settle();
    });
  });
}

void SessionTokenStore::settle() {
  if (!read_ || settled_ == read_ || !read_->done) return;
  settled_ = read_;
  status_ = read_->status;
  const auto take = [](Slot &slot, const std::optional<QString> &stored) {
    if (!slot.changed) slot.value = stored;
  };
  take(access_, read_->access);
  take(refresh_, read_->refresh);
  take(expires_, read_->expires);
  take(verifier_, read_->verifier);
  moveLegacyDefaults();
  std::vector<std::function<void()>> waiting;
  waiting.swap(waiting_);
  for (const std::function<void()> &then : waiting) then();
}

bool SessionTokenStore::isAnswered() {
  settle();
  return read_ && settled_ == read_;
}

void SessionTokenStore::whenAnswered(std::function<void()> then) {
  preload();
  if (isAnswered()) then();
  else waiting_.push_back(std::move(then));
}

platform::SecretStatus SessionTokenStore::readStatus() {
  preload();
  return status_;
}

void SessionTokenStore::reload() {
  preload();
  // Asked again only after an answer that was not one; one read at a time.
  if (!isAnswered() || status_ == platform::SecretStatus::Found || status_ == platform::SecretStatus::Absent) return;
  startRead(true);
}

void SessionTokenStore::waitForWrites() {
  queue_->sync([] {});
  settle();
}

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
  // Before the answer the keychain may still be connecting, under its lock.
  if (!isAnswered()) return true;
  return platform::Keychain::isPersistent();
}

void SessionTokenStore::write(const QString &account, const std::optional<QString> &value) {
  queue_->async([account, value] {
    const QString service = QString::fromLatin1(kService);
    if (value) platform::Keychain::write(service, account, value->toUtf8());
    else platform::Keychain::remove(service, account);
  });
}

void SessionTokenStore::set(Slot &slot, const QString &account, std::optional<QString> value) {
  preload();
  slot.value = std::move(value);
  slot.changed = true;
  write(account, slot.value);
}

void SessionTokenStore::moveLegacyDefaults() {
  // Tokens of an older install sat in user defaults: move them, then remove them there.
  platform::UserDefaults &defaults = platform::UserDefaults::standard();
  QStringList legacy;
  for (const QString &key : {session_token_detail::kAccess, session_token_detail::kRefresh, session_token_detail::kExpires})
    if (defaults.contains(key)) legacy << key;
  if (legacy.isEmpty()) return;
  const auto takeOver = [&](const QString &key, Slot &slot) {
    if (!defaults.contains(key) || slot.value || slot.changed) return;
    slot.value = session_token_detail::legacyText(defaults.value(key));
    if (slot.value) write(key, slot.value);
  };
  takeOver(session_token_detail::kAccess, access_);
  takeOver(session_token_detail::kRefresh, refresh_);
  takeOver(session_token_detail::kExpires, expires_);
  defaults.apply({}, legacy);
  platform::logInfo(QStringLiteral("moved the saved sign-in from settings to the keyring"));
}

std::optional<QString> SessionTokenStore::accessToken() {
  preload();
  return access_.value;
}

std::optional<QString> SessionTokenStore::refreshToken() {
  preload();
  return refresh_.value;
}

double SessionTokenStore::expiresAt() {
  preload();
  if (!expires_.value) return 0;
  bool ok = false;
  const double v = expires_.value->toDouble(&ok);
  return ok ? v : 0;
}

void SessionTokenStore::setAccessToken(const QString &token) { set(access_, session_token_detail::kAccess, token); }

void SessionTokenStore::setRefreshToken(const QString &token) { set(refresh_, session_token_detail::kRefresh, token); }

void SessionTokenStore::setExpiresAt(double secondsSince1970) {
  set(expires_, session_token_detail::kExpires, QString::number(secondsSince1970, 'g', 17));
}

void SessionTokenStore::removeAccessToken() { set(access_, session_token_detail::kAccess, std::nullopt); }

void SessionTokenStore::removeRefreshToken() { set(refresh_, session_token_detail::kRefresh, std::nullopt); }

void SessionTokenStore::removeExpiresAt() { set(expires_, session_token_detail::kExpires, std::nullopt); }

std::optional<QString> SessionTokenStore::pkceVerifier() {
  preload();
  return verifier_.value;
}

void SessionTokenStore::setPkceVerifier(const std::optional<QString> &verifier) {
  set(verifier_, session_token_detail::kVerifier, verifier);
}

}  // namespace vantry
