// The page from the friend chat's "Ask to skip a delay" chip: the user's
// changes still waiting out an edit delay, any one of which this friend can be
// asked to let through.
#pragma once

#include "Social/FriendChatWaitingChange.h"
#include "Social/PokeRecipient.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace vantry {

class FriendChatAskModel : public platform::ObservableObject {
 public:
  platform::Published<std::vector<FriendChatWaitingChange>> changes{this};
  platform::Published<std::optional<QString>> sending{this};  // the target key being asked
  platform::Published<std::optional<QString>> errorText{this};

  QCoro::Task<> loadChanges();
  // True when the ask went out (the page then closes).
  QCoro::Task<bool> askFriend(PokeRecipient recipient, FriendChatWaitingChange change);
};

struct FriendChatAskPage : ui::Component<FriendChatAskPage> {
  PokeRecipient recipient;

  // The nickname when it is not blank, else the name from the e-mail address.
  static QString recipientName(const PokeRecipient &recipient);
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
