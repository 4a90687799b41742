// The one backend setting every backend client copies when it is created: the
// project's base URL and its anonymous key (a public key, not a secret). It comes
// from VANTRY_BACKEND_URL / VANTRY_BACKEND_ANON_KEY in the environment, else from
// the standard user defaults under the same names. Nothing is built in.
#pragma once

#include <QString>

namespace vantry {

struct BackendSettings {
  QString projectURL;  // scheme and host, no trailing slash
  QString anonKey;

  static constexpr const char *kURLKey = "VANTRY_BACKEND_URL";
  static constexpr const char *kAnonKeyKey = "VANTRY_BACKEND_ANON_KEY";

  static BackendSettings current();
  bool isConfigured() const { return !projectURL.isEmpty(); }
  // The local backend on this machine (a loopback address and the local
  // backend's anonymous key): what is sent to it stays here.
  bool isOnThisComputer() const;
};

}  // namespace vantry
