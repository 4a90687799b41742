// The vocabulary of reconciling this machine's block set with the account's.
#pragma once

#include "FilterBlockSet.h"

#include <QString>

#include <optional>
#include <variant>

namespace vantry {

struct FilterConfigFetch {
  enum class Case { found, empty, failed };
  Case kind = Case::failed;
  std::optional<FilterBlockSet> blockSet;  // with found

  static FilterConfigFetch found(FilterBlockSet set) { return {Case::found, std::move(set)}; }
  static FilterConfigFetch empty() { return {Case::empty, std::nullopt}; }
  static FilterConfigFetch failed() { return {Case::failed, std::nullopt}; }
  bool operator==(const FilterConfigFetch &) const = default;
};

struct FilterConfigSyncAction {
  enum class Case { adopt, pushLocal, keepLocal };
  Case kind = Case::keepLocal;
  std::optional<FilterBlockSet> blockSet;  // with adopt

  static FilterConfigSyncAction adopt(FilterBlockSet set) { return {Case::adopt, std::move(set)}; }
  static FilterConfigSyncAction pushLocal() { return {Case::pushLocal, std::nullopt}; }
  static FilterConfigSyncAction keepLocal() { return {Case::keepLocal, std::nullopt}; }
  bool operator==(const FilterConfigSyncAction &) const = default;
};

// Keeps a delay only one side knows of.
FilterBlockSet mergingDelaySettings(const FilterBlockSet &base, const FilterBlockSet &other);
// The same, taking over `base`: a large set's lists are not copied.
FilterBlockSet mergingDelaySettings(FilterBlockSet &&base, const FilterBlockSet &other);
FilterBlockSet preferNonEmptyBlockSet(const FilterBlockSet &first, const FilterBlockSet &second);
bool delaySettingsDiffer(const FilterBlockSet &a, const FilterBlockSet &b);

// Why the account's lists could not be read.
struct FilterListsLoadProblem {
  enum class Case { signIn, error, offline };
  Case kind = Case::offline;
  QString text;  // the sign-in text or the error's description
};
struct FilterListsLoadMessage {
  enum class Case { notice, error };
  Case kind = Case::notice;
  QString text;
  bool operator==(const FilterListsLoadMessage &) const = default;
};
std::optional<FilterListsLoadMessage> filterListsLoadMessage(const FilterListsLoadProblem &problem,
                                                             bool deviceHasLists);

}  // namespace vantry
