/*
 * Hands out two page builders, each kept in a function-local static made on first use. They are
 * returned by reference, so assigning through one changes what later callers build.
 */
#include "FriendChatLinks.h"

#include "Social/Screens/FriendContractPage.h"
#include "Social/Screens/FriendContractQuestionnaire.h"

namespace vantry {

FriendChatLinks::ContractPage &FriendChatLinks::contractPage() {
  static ContractPage page = [](const QString &friendName, const FriendContract &contract) -> ui::View {
    return FriendContractPage(friendName, contract);
  };
  return page;
}

FriendChatLinks::Questionnaire &FriendChatLinks::contractQuestionnaire() {
  static Questionnaire page = [](const std::optional<PokeRecipient> &recipient) -> ui::View {
    return FriendContractQuestionnaire(recipient);
  };
  return page;
}

}  // namespace vantry
