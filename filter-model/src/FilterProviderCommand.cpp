/*
 * Translates daemon commands to and from the text that stands for them in a message. The switch
 * holds the only spelling of each command, and the reverse lookup searches the list of all
 * commands through it, so the two directions can't drift apart.
 */
#include "FilterProviderCommand.h"

namespace vantry {

QString rawValue(FilterProviderCommand command) {
  switch (command) {
    case FilterProviderCommand::getDiag: return QStringLiteral("getDiag");
    case FilterProviderCommand::clearDiag: return QStringLiteral("clearDiag");
    case FilterProviderCommand::startCapture: return QStringLiteral("startCapture");
    case FilterProviderCommand::stopCapture: return QStringLiteral("stopCapture");
    case FilterProviderCommand::getCaptured: return QStringLiteral("getCaptured");
    case FilterProviderCommand::applyBlockSet: return QStringLiteral("applyBlockSet");
    case FilterProviderCommand::getTrafficBlocks: return QStringLiteral("getTrafficBlocks");
    case FilterProviderCommand::ackTrafficBlocks: return QStringLiteral("ackTrafficBlocks");
    case FilterProviderCommand::getEnforcedState: return QStringLiteral("getEnforcedState");
  }
  // Reached only by a value outside the enumeration.
  return {};
}

template <>
std::optional<FilterProviderCommand> fromRaw<FilterProviderCommand>(const QString &raw) {
  // A linear search is enough for nine entries; unknown text falls through to nothing.
  for (FilterProviderCommand c : kAllFilterProviderCommands)
    if (rawValue(c) == raw) return c;
  return std::nullopt;
}

}  // namespace vantry
