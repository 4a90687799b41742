// The user's contracts: the habits with money on them today, every contract
// the user proposed or was asked to sign, and the link that starts a new one.
// The friends page pushes it.
#pragma once

#include "Social/FriendContract.h"

#include "platform/ui/Color.h"
#include "platform/ui/Component.h"
#include "platform/ui/View.h"

#include <functional>

namespace vantry {

// Pushes a fresh questionnaire that names no recipient.
struct StartContractLink : ui::Component<StartContractLink> {
  std::function<ui::View()> label;
  ui::View body() const;
};

struct FriendContractsPage : ui::Component<FriendContractsPage> {
  // The other side's name: "Vantry" for the house, a friend's name, the stored proposer name, or "your friend".
  static QString friendName(const FriendContract &contract);
  // The colour of the user's habit behind a line, grey when none matches.
  static ui::Color habitColor(const FriendContractLine &line);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
