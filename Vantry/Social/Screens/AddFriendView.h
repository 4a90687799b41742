// The page on which the user adds a friend by e-mail or from the address book:
// a look-up shows the account in a card with "Send friend request", or offers
// an invitation when the address has none.
#pragma once

#include "Social/PartnerProfile.h"
#include "Social/ContactCandidate.h"

#include "platform/core/Observable.h"
#include "platform/ui/Context.h"
#include "platform/ui/View.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantry {

class AddFriendState : public platform::ObservableObject {
 public:
  platform::Published<QString> email{this};  // as typed or filled in
  platform::Published<std::optional<PartnerProfile>> foundUser{this};
  platform::Published<std::optional<QString>> statusMessage{this};
  platform::Published<bool> isWorking{this, false};
  platform::Published<bool> didAdd{this, false};
  platform::Published<bool> showContacts{this, false};
  platform::Published<bool> notFound{this, false};

  // The contacts page closes; a known account is shown at once, else its address is looked up.
  void contactPicked(const ContactCandidate &contact, const std::optional<PartnerProfile> &account);
  // Sets the field's text and runs the change hook.
  void setEmail(const QString &text);
  // The field changed: anything but the found account's username drops the card.
  void emailChanged(const QString &text);
  // Looks the current address up. Only the latest look-up started shows its answer.
  QCoro::Task<> lookUp();
  // Sends (or accepts theirs), shows the outcome, and on success dismisses 0.9 s later.
  QCoro::Task<> sendRequest(QString username, std::function<void()> dismiss);

  static QString trimmedOfSpacesAndTabs(const QString &text);

 private:
  int lookUps_ = 0;
};

struct AddFriendView : ui::Component<AddFriendView> {
  // Tests hand in the page's state; the page makes its own otherwise.
  std::shared_ptr<AddFriendState> state;
  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
