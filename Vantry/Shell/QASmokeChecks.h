// The smoke suite's device, session and offline checks, which need the app's
// services; installed into the QA runner at start-up.
#pragma once

namespace vantry {
// The keyring service of the test account's password (the account is its address).
inline constexpr const char *kTestAccountService = "com.vantry.qa.test-account";
void installQASmokeChecks();
}  // namespace vantry
