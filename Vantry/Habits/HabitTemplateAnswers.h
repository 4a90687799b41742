// Reading a template's set-up answers: the number a goal text starts with and
// a clock time in 24-hour form.
#pragma once

#include <QString>

#include <optional>

namespace vantry {

// "3000 steps in 30 min" → 3000, "  45min" → 45; none without leading digits.
std::optional<qint64> parseLeadingInteger(const QString &text);
// "07:05" stays; "7:30 PM" in the user's locale becomes "19:30"; none otherwise.
std::optional<QString> normalizeClockTime(const QString &text);

}  // namespace vantry
