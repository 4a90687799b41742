// The nine commands the app sends the daemon.
#pragma once

#include "FilterRawEnum.h"

#include <QString>

#include <array>
#include <optional>

namespace vantry {

// Commands travel as the text from rawValue, not as numbers, so reordering the enumerators doesn't
// change a message.
enum class FilterProviderCommand {
  getDiag,
  clearDiag,
  startCapture,
  stopCapture,
  getCaptured,
  applyBlockSet,
  getTrafficBlocks,
  ackTrafficBlocks,
  getEnforcedState,
};

// fromRaw searches this array, so a command missing here can be sent but not read. Raise the size
// together with the entry: an unfilled slot would silently repeat getDiag, the zero value.
inline constexpr std::array<FilterProviderCommand, 9> kAllFilterProviderCommands = {
    FilterProviderCommand::getDiag,          FilterProviderCommand::clearDiag,
    FilterProviderCommand::startCapture,     FilterProviderCommand::stopCapture,
    FilterProviderCommand::getCaptured,      FilterProviderCommand::applyBlockSet,
    FilterProviderCommand::getTrafficBlocks, FilterProviderCommand::ackTrafficBlocks,
    FilterProviderCommand::getEnforcedState,
};

QString rawValue(FilterProviderCommand command);
template <>
std::optional<FilterProviderCommand> fromRaw<FilterProviderCommand>(const QString &raw);

}  // namespace vantry
