// Where the session's tokens live: the access token, the refresh token and the
// access token's expiry, kept in the keychain and mirrored in memory so the
// bearer-token path needs no keychain round trip. An older install kept them in
// user defaults under the same names; they are moved over once and removed there.
#pragma once

#include <QString>

#include <functional>
#include <optional>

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

  // True while the tokens survive a restart (a keyring answered).
  bool isPersistent();
  // Tests: pretend a keyring is (or is not) running.
  static void setPersistenceProbeForTesting(std::function<bool()> probe);

  static constexpr const char *kService = "com.vantry.session";

 private:
  SessionTokenStore() = default;
  void load();
  std::optional<QString> read(const QString &account);
  void write(const QString &account, const std::optional<QString> &value);

  bool loaded_ = false;
  std::optional<QString> access_;
  std::optional<QString> refresh_;
  std::optional<QString> expires_;
};

}  // namespace vantry
