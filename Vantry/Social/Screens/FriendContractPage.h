// One contract as one of its two sides sees it: who proposed it, its window
// and state, both sides' promises and signatures, and, by state and side, the
// signing area, the withdraw or decline button and a copy of its account.
// The contracts list, the friend chat and the document page show it.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Component.h"
#include "platform/ui/View.h"

namespace vantry {

struct FriendContractPage : ui::Component<FriendContractPage> {
  FriendContractPage(QString friendName, FriendContract contract)
      : friendName(std::move(friendName)), contract(std::move(contract)) {}

  QString friendName;     // the other side's name
  FriendContract contract;  // the first copy shown; the page keeps the fresher ones it reads

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
