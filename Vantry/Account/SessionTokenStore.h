// Where the session's tokens live: the access token, the refresh token and the
// access token's expiry (and the verifier of a mailed sign-in), kept in the
// keychain and mirrored in memory so the bearer-token path needs no keychain
// round trip. The keychain is asked on a queue of its own, never on the UI
// thread, which never waits for it either: writes go out in order behind the
// mirror, and until the keychain answers the first read (a keyring may prompt
// for as long as the user leaves it) what it holds is not known yet: the
// getters answer from the mirror and whenAnswered/answered tell when it is.
// An older install kept the tokens in user defaults under the same names; they
// are moved over once the keychain answered and removed there.
#pragma once

#include "platform/core/Keychain.h"

#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class SerialQueue;
}

namespace vantry {

class SessionTokenStore {
 public:
  static SessionTokenStore &shared();
  static void resetSharedForTesting();

  // Main thread only, as the rest of the session.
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
  // True once the mirror holds the keychain's answer to the latest read (it
  // takes an answer that came meanwhile, telling whoever waits for it).
  bool isAnswered();
  // Runs `then` on the main thread once the latest read is answered (now, when it is).
  void whenAnswered(std::function<void()> then);
  // co_await answered(): resumes once the latest read is answered.
  struct AnswerAwaiter {
    SessionTokenStore *store;
    bool await_ready() const { return store->isAnswered(); }
    void await_suspend(std::coroutine_handle<> h) const {
      store->whenAnswered([h] { h.resume(); });
    }
    void await_resume() const {}
  };
  AnswerAwaiter answered() { return {this}; }
  // What the keychain answered when the tokens were read: Found or Absent when
  // it answered, else why it could not (no Secret Service, locked, failed).
  // Absent while no answer came yet.
  platform::SecretStatus readStatus();
  // Reads the keychain again (after first trying the writes it refused) when
  // it could not answer; the answer comes as the first one did.
  void reload();
  // Waits until every write handed to the keychain has been made (tests, quit).
  void waitForWrites();
  // True while the tokens survive a restart (a keyring answered); taken as
  // true until the keychain answered.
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
  // A mirrored token; `changed` while set here after the latest read was asked.
  struct Slot {
    std::optional<QString> value;
    bool changed = false;
  };
  void startRead(bool retryRefusedWrites);
  // Takes the latest read's answer into the mirror once it came; never waits.
  void settle();
  void moveLegacyDefaults();
  void set(Slot &slot, const QString &account, std::optional<QString> value);
  void write(const QString &account, const std::optional<QString> &value);

  std::unique_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<Read> read_;
  std::shared_ptr<Read> settled_;
  std::vector<std::function<void()>> waiting_;
  platform::SecretStatus status_ = platform::SecretStatus::Absent;
  Slot access_;
  Slot refresh_;
  Slot expires_;
  Slot verifier_;
};

}  // namespace vantry
