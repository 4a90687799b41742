// One contract line beside the habit as it is now: the goal, check, delays and
// blocked items the contract wrote down, and the user's own habit (with this
// machine's filter settings) or the friend's shared habit today. Reads only.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

namespace vantry {

struct ContractHabitPage : ui::Component<ContractHabitPage> {
  // What is known of the habit right now.
  struct Current {
    enum class Kind { loading, mine, theirs, missing, unlinked };
    Kind kind = Kind::loading;
    std::optional<QString> goal;
    std::optional<QString> method;
    ContractHabitTerms terms;  // mine only
    bool operator==(const Current &) const = default;
  };

  ContractHabitPage(FriendContractLine line, QString ownerName, bool ownerIsMe, std::optional<FriendContract> contract)
      : line(std::move(line)), ownerName(std::move(ownerName)), ownerIsMe(ownerIsMe), contract(std::move(contract)) {}

  FriendContractLine line;
  QString ownerName;
  bool ownerIsMe = false;
  std::optional<FriendContract> contract;

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
