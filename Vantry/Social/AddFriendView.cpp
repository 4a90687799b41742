/*
 * Drives the add-friend page through published fields that the steps write and a view can observe.
 * A picked contact either fills in the result at once or goes on to the address lookup, and
 * sending a request reports its outcome through the status message and the didAdd flag.
 */
#include "AddFriendView.h"

#include "Backend/SharingService.h"
#include "Kit/NotBuiltPage.h"

#include "platform/core/Async.h"
#include "platform/core/Log.h"
#include "platform/ui/Task.h"

namespace vantry {

void AddFriendState::contactPicked(const ContactCandidate &contact, const std::optional<PartnerProfile> &account) {
  showContacts = false;
  if (account) {
    foundUser = account;
    didAdd = false;
    notFound = false;
    statusMessage = contact.name + QStringLiteral(" is on Vantry.");
    email = account->username;
    return;
  }
  // Clears the account found for an earlier pick, so it is not shown beside the new address.
  foundUser = std::nullopt;
  email = contact.email;
  platform::detach(lookUp());
}

QCoro::Task<> AddFriendState::lookUp() {
  platform::notBuiltYet("AddFriendView::lookUp");
  co_return;
}

QCoro::Task<> AddFriendState::sendRequest(QString username, std::function<void()> dismiss) {
  isWorking = true;
  const platform::Result<bool> sent = co_await SharingService::shared().sendFriendRequest(username);
  if (!sent.ok()) {
    didAdd = false;
    statusMessage = QStringLiteral("Couldn't send that request: ") + sent.error().localizedDescription();
    isWorking = false;
    co_return;
  }
  didAdd = true;
  // A true value means the other side had asked first, so the request completed the friendship;
  // false means it now waits for them.
  statusMessage = sent.value() ? username + QStringLiteral(" had already asked you — you're friends now.")
                               : QStringLiteral("Asked ") + username +
                                     QStringLiteral(". You'll see their habits once they accept.");
  co_await ui::sleepFor(0.9);  // time to read it
  if (dismiss) dismiss();
  // Cleared only after the pause and the dismissal, so the page counts as working until then.
  isWorking = false;
}

// The page's layout comes with the friends page.
ui::View AddFriendView::body(ui::Context &) const { return notBuiltPage("AddFriendView"); }

}  // namespace vantry
