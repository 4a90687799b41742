#include "ProtoDay.h"

namespace vantry {

bool ProtoHour::unlockedAMinute() const {
  const auto atLeastMinute = [](const std::optional<qint64> &seconds) { return seconds && *seconds >= 60; };
  return atLeastMinute(remotePhoneUnlockedSeconds) || atLeastMinute(unlockedSeconds) ||
         atLeastMinute(computerUnlockedSeconds);
}

bool ProtoHour::isActive() const {
  if (hasData && (steps > 20 || unlockedAMinute())) return true;
  return !recordings.empty() || isAway.value_or(false);
}

ProtoDay ProtoDay::empty() {
  ProtoDay day;
  for (int h = 0; h < 24; ++h) day.hours.push_back(ProtoHour{.hour = h});
  return day;
}

std::optional<int> ProtoDay::firstActiveHour() const {
  for (const ProtoHour &h : hours)
    if (h.isActive()) return h.hour;
  return std::nullopt;
}

std::optional<int> ProtoDay::lastActiveHour() const {
  for (auto it = hours.rbegin(); it != hours.rend(); ++it)
    if (it->isActive()) return it->hour;
  return std::nullopt;
}

}  // namespace vantry
