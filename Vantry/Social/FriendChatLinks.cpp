/*
 * Supplies two page builders that start as "not built" placeholders, each a static made on first
 * call and returned by reference, so both callers and replacements reach the same object.
 */
#include "FriendChatLinks.h"

#include "Kit/NotBuiltPage.h"

namespace vantry {

FriendChatLinks::ContractPage &FriendChatLinks::contractPage() {
  static ContractPage page = [](const QString &, const FriendContract &) { return notBuiltPage("FriendContractPage"); };
  return page;
}

FriendChatLinks::Questionnaire &FriendChatLinks::contractQuestionnaire() {
  static Questionnaire page = [](const std::optional<PokeRecipient> &) {
    return notBuiltPage("FriendContractQuestionnaire");
  };
  return page;
}

}  // namespace vantry
