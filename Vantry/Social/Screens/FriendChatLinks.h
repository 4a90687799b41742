// Pages the friend chat opens that belong to the contracts screens: the
// contract page and the contract questionnaire. The chat's cards and composer
// build them only through these, so the chat does not compile the pages.
#pragma once

#include "Social/FriendContract.h"
#include "Social/PokeRecipient.h"

#include "platform/ui/View.h"

#include <functional>
#include <optional>

namespace vantry {

struct FriendChatLinks {
  using ContractPage = std::function<ui::View(const QString &friendName, const FriendContract &contract)>;
  using Questionnaire = std::function<ui::View(const std::optional<PokeRecipient> &recipient)>;
  static ContractPage &contractPage();
  static Questionnaire &contractQuestionnaire();
};

}  // namespace vantry
