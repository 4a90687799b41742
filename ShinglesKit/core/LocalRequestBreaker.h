// The repository client's own brake on GitHub traffic: an hourly ceiling of
// billed requests over a sliding window, and a cooldown after a streak of
// requests that got no HTTP answer at all. Reads of item files that a listing
// names and no cache holds are bounded by the listing itself (each blob is read
// once), so they pass the ceiling and stay out of its window: a first listing
// of more items than the ceiling completes, and the polls after it go out.
#pragma once

#include "platform/core/Date.h"

#include <deque>
#include <optional>

namespace shingles {

struct LocalRequestBreaker {
  struct Refusal {
    enum class Kind { transportCooldown, hourlyCeiling };
    Kind kind;
    platform::Date date;  // end of the cooldown, or when the oldest billed request leaves the window
    bool operator==(const Refusal &) const = default;
  };

  int hourlyCeiling = 1000;
  int transportFailureThreshold = 5;
  double transportCooldown = 60;
  double window = 3600;
  std::deque<platform::Date> billedTimes;  // oldest first
  int consecutiveTransportFailures = 0;
  std::optional<platform::Date> cooldownUntil;

  // Clears an expired cooldown and prunes the window; a refusal, or none.
  // Without `underCeiling` only the cooldown can refuse.
  std::optional<Refusal> check(platform::Date now, bool underCeiling = true);
  void recordBilled(platform::Date now) { billedTimes.push_back(now); }
  void recordTransportFailure(platform::Date now);
  void recordHttpResponse() {
    consecutiveTransportFailures = 0;
    cooldownUntil.reset();
  }
};

}  // namespace shingles
