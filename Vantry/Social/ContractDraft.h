// The contract questionnaire's answers while it is on screen: the habits
// offered and picked, the rate per habit per missed day, the window (at most
// 31 days, starting within 90 days) and who is paid, plus the proposal made
// from it under an id made once per set of terms, so a retry finishes the same
// contract. Never stored. Main thread only.
#pragma once

#include "Art/HabitObjectKind.h"
#include "Social/FriendContract.h"
#include "Social/PokeRecipient.h"

#include "platform/core/Observable.h"

#include <set>

namespace vantry {

struct ContractHabitCandidate {
  std::optional<QString> habitId;  // upper-case UUID text
  QString name;
  std::optional<QString> goal;
  std::optional<QString> method;  // absent or empty: cannot be picked
  HabitObjectKind kind = HabitObjectKind::other;
  QString colorHex;  // drawn with colorFromHex
  std::optional<ContractHabitTerms> terms;

  QString id() const { return habitId.value_or(name); }
  bool operator==(const ContractHabitCandidate &) const = default;
};

struct ContractWindow {
  platform::Date start, end;
};
// The starting window: today to the month's end, or about a month when fewer than five days remain.
ContractWindow defaultContractWindow(platform::Date now);

class ContractDraft : public platform::ObservableObject {
 public:
  explicit ContractDraft(std::optional<PokeRecipient> recipient = std::nullopt);

  platform::Published<std::vector<ContractHabitCandidate>> candidates{this};
  platform::Published<std::set<QString>> picked{this};
  platform::Published<qint64> rateCents{this, 1000};
  platform::Published<platform::Date> start{this};
  platform::Published<platform::Date> end{this};
  platform::Published<std::optional<PokeRecipient>> recipient{this};
  std::optional<FriendContract> proposed;
  std::optional<QString> proposedTerms;
  // A submission finished `proposed`: it is the user's engaged contract now and
  // is never discarded for a change of terms (that proposes a new one instead).
  bool proposedCompleted = false;
  // The id the next proposal is saved under; kept until the terms change, so
  // a retry after a lost reply reads back what was saved instead of inserting again.
  QString proposalId;
  std::optional<QString> proposalIdTerms;
  const bool recipientWasKnown;

  // Rebuilds the candidates from the user's habits and the filter's block set; picks stay.
  void loadCandidates();
  void setCandidates(std::vector<ContractHabitCandidate> list) { candidates = std::move(list); }
  std::vector<ContractHabitCandidate> pickedCandidates() const;
  QString termsKey() const;
  int dayCount() const;
  ContractWindow startRange() const;
  ContractWindow endRange() const;
  void moveStart(platform::Date chosen);
  void normalizeWindow();
  // The id for a proposal of the current terms: the kept one while they are unchanged, else a new one.
  QString proposalIdForCurrentTerms();
};

}  // namespace vantry
