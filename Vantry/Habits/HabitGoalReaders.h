// Readers of goal texts that decide whether a goal change tightens a habit,
// and the label of a list of verification methods.
#pragma once

#include "VerificationMethod.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vantry {

// "3 days a week" → 3: leading digits of at least 1 followed by text holding "day" and "week".
std::optional<qint64> parseDaysPerWeek(const QString &text);
// "22:30-07:00" → ("22:30", "07:00"): split at the first "-", both pieces clock times.
std::optional<std::pair<QString, QString>> splitClockWindow(const QString &text);
// The names joined with " · "; "None" for an empty list.
QString verificationMethodNamesText(const std::vector<VerificationMethod> &methods);

}  // namespace vantry
