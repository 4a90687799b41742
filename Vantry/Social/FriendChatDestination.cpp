/*
 * Pushes a chat page over the given page while `notifiedChat` holds a value, and clears that value
 * when the page is closed.
 */
#include "FriendChatDestination.h"

#include "Kit/NotBuiltPage.h"
#include "Kit/VTPushedPageChrome.h"

namespace vantry {

ui::View friendChatPage(const QString &) { return notBuiltPage("FriendChatPage"); }

ui::View withFriendChatDestination(ui::View page, ui::Binding<std::optional<QString>> notifiedChat) {
  // Setting this to true does nothing; the page opens only when `notifiedChat` is given a value.
  ui::Binding<bool> shown([notifiedChat] { return notifiedChat.get().has_value(); },
                          [notifiedChat](const bool &on) {
                            if (!on) notifiedChat.set(std::nullopt);
                          });
  return pushedPageDestination(std::move(page), shown,
                               [notifiedChat] { return friendChatPage(notifiedChat.get().value_or(QString())); });
}

}  // namespace vantry
