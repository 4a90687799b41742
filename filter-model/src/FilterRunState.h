// The filter's run state as the app's filter control sees it.
#pragma once

#include "FilterRawEnum.h"

#include <QString>

#include <optional>

namespace vantry {

enum class FilterRunState { notInstalled, disabled, connecting, on, disconnecting };

QString rawValue(FilterRunState state);
template <>
std::optional<FilterRunState> fromRaw<FilterRunState>(const QString &raw);

}  // namespace vantry
