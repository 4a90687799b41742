// A clock time written "H:MM" as minutes after midnight.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

// Exactly two decimal pieces around ":", hour 0–23 and minute 0–59; else none.
std::optional<int> clockMinutes(const QString &text);

}  // namespace vantry
