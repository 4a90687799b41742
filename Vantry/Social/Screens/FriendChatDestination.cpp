/*
 * Pushes a friend's chat over a page for as long as a binding holds a friendship id, and empties
 * that binding when the chat is left. For an opened poke notification the binding is derived: the
 * user id in the poke service is matched against the loaded friends to find the friendship.
 */
#include "FriendChatDestination.h"

#include "Social/SharingService.h"
#include "Kit/VTPushedPageChrome.h"
#include "Social/Screens/FriendChatPage.h"
#include "Social/FriendChatStyle.h"
#include "Social/PokeService.h"

namespace vantry {

ui::View friendChatPage(const QString &friendshipId) { return FriendChatPage{{}, friendshipId, {}, std::nullopt}; }

ui::View withFriendChatDestination(ui::View page, ui::Binding<std::optional<QString>> notifiedChat) {
  // Only `false` is written back, since `true` carries no id to store.
  ui::Binding<bool> shown([notifiedChat] { return notifiedChat.get().has_value(); },
                          [notifiedChat](const bool &on) {
                            if (!on) notifiedChat.set(std::nullopt);
                          });
  return pushedPageDestination(std::move(page), shown,
                               [notifiedChat] { return friendChatPage(notifiedChat.get().value_or(QString())); });
}

std::optional<QString> friendshipIdForUser(const QString &userId) {
  const std::optional<QString> me = friend_chat::signedInUserId();
  for (const Friend &f : SharingService::shared().friends.get()) {
    // A friendship names two users and either may be the signed-in one: for u1, the pair (u1, u2)
    // and the pair (u2, u1) both give u2.
    const QString other = me && *me == f.userId ? f.friendId : f.userId;
    if (other == userId) return f.id;
  }
  return std::nullopt;
}

ui::View withPokeThreadDestination(ui::View page) {
  ui::Binding<std::optional<QString>> requested(
      [] {
        // Looked up on each read. A user not yet among the loaded friends gives no chat but leaves
        // the request standing, so a later read can still find it.
        const std::optional<QString> userId = PokeService::shared().threadToOpen.get();
        return userId ? friendshipIdForUser(*userId) : std::nullopt;
      },
      [](const std::optional<QString> &id) {
        // The request holds a user id, so a friendship id must not be stored in it; only clearing
        // passes through.
        if (!id) PokeService::shared().threadToOpen = std::nullopt;
      });
  return withFriendChatDestination(std::move(page), requested);
}

}  // namespace vantry
