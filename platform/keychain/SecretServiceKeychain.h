// The Secret Service (libsecret, in the keychain plugin) as the keychain's
// persistent store. Kept in a library of its own so GLib and libsecret reach
// only the app that installs it, and only once a secret is first asked for.
#pragma once

namespace platform {

// Installs the Secret Service store; call once at start-up, before any secret is used.
void installSecretServiceKeychain();

}  // namespace platform
