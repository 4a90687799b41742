// Where the session's tokens live: the access token, the refresh token and the
// access token's expiry (and the verifier of a mailed sign-in), kept in the
// keychain and mirrored in memory so the bearer-token path needs no keychain
// round trip. The keychain is asked on a queue of its own, never on the UI
// thread: writes go out in order behind the mirror, and the first read waits
// only for the start-up preload. An older install kept the tokens in user
// defaults under the same names; they are moved over once and removed there.
#pragma once

#include "platform/core/Keychain.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class SerialQueue;
}

namespace vantry {

class SessionTokenStore {
 public:
  static SessionTokenStore &shared();
  static void resetSharedForTesting();

  std::optional<QString> accessToken();
  std::optional<QString> refreshToken();
  // Seconds since 1970; 0 when none is stored.
  double expiresAt();

  void setAccessToken(const QString &token);
  void setRefreshToken(const QString &token);
  void setExpiresAt(double secondsSince1970);
  void removeAccessToken();
  void removeRefreshToken();
  void removeExpiresAt();
  std::optional<QString> pkceVerifier();
  void setPkceVerifier(const std::optional<QString> &verifier);

  // Starts reading the keychain now (the app calls it first thing).
  void preload();
  // What the keychain answered when the tokens were read: Found or Absent when
  // it answered, else why it could not (no Secret Service, locked, failed).
  platform::SecretStatus readStatus();
  // Reads the keychain again after it could not answer; true when it now did.
  bool reload();
  // Waits until every write handed to the keychain has been made (tests, quit).
  void waitForWrites();
  // True while the tokens survive a restart (a keyring answered).
  bool isPersistent();
  // Tests: pretend a keyring is (or is not) running.
  static void setPersistenceProbeForTesting(std::function<bool()> probe);

  static constexpr const char *kService = "com.vantry.session";

 private:
  SessionTokenStore();
 public:
  ~SessionTokenStore();
 private:
  struct Read;
  void load();
  void write(const QString &account, const std::optional<QString> &value);

  std::unique_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<Read> preload_;
  bool loaded_ = false;
  platform::SecretStatus status_ = platform::SecretStatus::Absent;
  std::optional<QString> access_;
  std::optional<QString> refresh_;
  std::optional<QString> expires_;
  std::optional<QString> verifier_;
};

}  // namespace vantry
