// The explanation of one filter decision: which rule blocked or allowed a name.
#pragma once

#include "FilterDomainRules.h"

#include <QString>

#include <optional>
#include <vector>

namespace vantry {

struct FilterDomainVerdict {
  enum class Outcome { blocked, allowed, unfiltered };

  QString host;  // normalized
  Outcome outcome = Outcome::unfiltered;
  std::optional<QString> matchedRule;
  std::optional<QString> overriddenBlock;
  bool isMandatoryBlock = false;

  bool operator==(const FilterDomainVerdict &) const = default;

  // Nothing for a name that cannot be filtered (no dot, or a leading or trailing dot).
  static std::optional<FilterDomainVerdict> evaluate(const QString &host, const FilterNameSet &blocked,
                                                     const FilterNameSet &allowed);
  // The same for a host already in normalizeFilterDomain's form (not normalized again).
  static std::optional<FilterDomainVerdict> evaluateNormalized(const QString &normalized, const FilterNameSet &blocked,
                                                               const FilterNameSet &allowed);
};

// The longest entry equal to the host or a parent of it (no IP exception).
std::optional<QString> longestRuleMatch(const QString &host, const FilterNameSet &set);
// The same over a few entries (the built-in hosts), compared directly: cheaper
// than hashing every parent name.
std::optional<QString> longestRuleMatch(const QString &host, const std::vector<QString> &entries);

}  // namespace vantry
