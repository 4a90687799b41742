/*
 * Gives each run state one fixed text and reads it back by comparing against rawValue, so the
 * spellings live in a single switch.
 */
#include "FilterRunState.h"

namespace vantry {

QString rawValue(FilterRunState state) {
  switch (state) {
    case FilterRunState::notInstalled: return QStringLiteral("notInstalled");
    case FilterRunState::disabled: return QStringLiteral("disabled");
    case FilterRunState::connecting: return QStringLiteral("connecting");
    case FilterRunState::on: return QStringLiteral("on");
    case FilterRunState::disconnecting: return QStringLiteral("disconnecting");
  }
  return {};
}

template <>
std::optional<FilterRunState> fromRaw<FilterRunState>(const QString &raw) {
  // A state missing from this list would still be written but never read back; the match is
  // case-sensitive.
  for (auto s : {FilterRunState::notInstalled, FilterRunState::disabled, FilterRunState::connecting,
                 FilterRunState::on, FilterRunState::disconnecting})
    if (rawValue(s) == raw) return s;
  return std::nullopt;
}

}  // namespace vantry
