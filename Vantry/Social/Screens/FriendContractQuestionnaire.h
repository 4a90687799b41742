// The contract questionnaire: it owns the one draft of its pages and opens on
// the habits step (habits, amount, window, who unless the recipient is known,
// then the document page). The contracts list opens it with no recipient, the
// friend chat with that friend.
#pragma once

#include "Social/ContractDraft.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <memory>

namespace vantry {

// The first question: which habits go under contract, as a grid of four columns.
struct ContractHabitsStep : ui::Component<ContractHabitsStep> {
  std::shared_ptr<ContractDraft> draft;

  // The candidates in rows of at most four.
  static std::vector<std::vector<ContractHabitCandidate>> rows(const std::vector<ContractHabitCandidate> &candidates);
  ui::View body(ui::Context &ctx) const;
};

struct FriendContractQuestionnaire : ui::Component<FriendContractQuestionnaire> {
  explicit FriendContractQuestionnaire(std::optional<PokeRecipient> recipient = std::nullopt)
      : recipient(std::move(recipient)) {}

  std::optional<PokeRecipient> recipient;  // only for the draft's creation

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
