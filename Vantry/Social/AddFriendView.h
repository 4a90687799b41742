// The page on which the user adds a friend by e-mail or from the address book.
// Its state and two of its steps (a picked contact, sending the request) are
// here; its layout and e-mail lookup come with the friends page.
#pragma once

#include "Backend/PartnerProfile.h"
#include "Social/ContactCandidate.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace vantry {

class AddFriendState : public platform::ObservableObject {
 public:
  platform::Published<QString> email{this};
  platform::Published<std::optional<PartnerProfile>> foundUser{this};
  platform::Published<std::optional<QString>> statusMessage{this};
  platform::Published<bool> isWorking{this, false};
  platform::Published<bool> didAdd{this, false};
  platform::Published<bool> showContacts{this, false};
  platform::Published<bool> showInPerson{this, false};
  platform::Published<bool> notFound{this, false};

  // The contacts page closes; a known account is shown at once, else its address is looked up.
  void contactPicked(const ContactCandidate &contact, const std::optional<PartnerProfile> &account);
  // Looks the address up; comes with the friends page.
  QCoro::Task<> lookUp();
  // Sends (or accepts theirs), shows the outcome, and on success dismisses 0.9 s later.
  QCoro::Task<> sendRequest(QString username, std::function<void()> dismiss);
};

struct AddFriendView : ui::Component<AddFriendView> {
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
