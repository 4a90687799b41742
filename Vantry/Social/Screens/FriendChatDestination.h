// The chat thread the Friends page opens for a friendship, pushed with fresh
// page chrome: when a friend's row asks for it, or when a tapped poke
// notification named the friend (the poke service's `threadToOpen`).
#pragma once

#include "platform/ui/State.h"
#include "platform/ui/View.h"

#include <QString>

#include <optional>

namespace vantry {

// The chat page of one friendship.
ui::View friendChatPage(const QString &friendshipId);

// `page` with the chat page pushed while `notifiedChat` holds a friendship id;
// going back clears it.
ui::View withFriendChatDestination(ui::View page, ui::Binding<std::optional<QString>> notifiedChat);

// The loaded friendship with a user, when there is one.
std::optional<QString> friendshipIdForUser(const QString &userId);
// `page` with the chat of the friend an opened poke notification named; going back clears the request.
ui::View withPokeThreadDestination(ui::View page);

}  // namespace vantry
