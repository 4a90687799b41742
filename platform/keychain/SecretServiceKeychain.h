// The Secret Service (libsecret) as the keychain's persistent store. Kept in a
// library of its own so GLib and libsecret reach only the app that installs it.
#pragma once

namespace platform {

// Installs the Secret Service store; call once at start-up, before any secret is used.
void installSecretServiceKeychain();

}  // namespace platform
