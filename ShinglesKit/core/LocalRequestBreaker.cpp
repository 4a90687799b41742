/*
 * Gates requests on two limits: check() reads the failure streak and billed times that the record
 * methods leave behind, and tidies both as it goes.
 */
#include "LocalRequestBreaker.h"

namespace shingles {

std::optional<LocalRequestBreaker::Refusal> LocalRequestBreaker::check(platform::Date now, bool underCeiling) {
  if (cooldownUntil) {
    if (now < *cooldownUntil) return Refusal{Refusal::Kind::transportCooldown, *cooldownUntil};
    // The streak stays: one more failure after a cooldown starts the next at once.
    cooldownUntil.reset();
  }
  if (!underCeiling) return std::nullopt;
  // At the default 3600 s, a request billed at 0 leaves at exactly 3600, the moment the refusal
  // named.
  std::erase_if(billedTimes, [&](platform::Date t) { return now.timeIntervalSince(t) >= window; });
  if (int(billedTimes.size()) < hourlyCeiling) return std::nullopt;
  // Empty here only with a ceiling of 0 or less.
  const platform::Date reset = billedTimes.empty() ? now : billedTimes.front();
  return Refusal{Refusal::Kind::hourlyCeiling, reset.addingTimeInterval(window)};
}

void LocalRequestBreaker::recordTransportFailure(platform::Date now) {
  ++consecutiveTransportFailures;
  if (consecutiveTransportFailures >= transportFailureThreshold) cooldownUntil = now.addingTimeInterval(transportCooldown);
}

}  // namespace shingles
