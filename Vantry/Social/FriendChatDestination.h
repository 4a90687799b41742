// The chat thread the Friends page opens when a tapped poke notification asks
// for one: the friend chat page of that friendship, pushed with fresh page
// chrome. The chat page belongs to the chat screens, which are not built yet:
// until they are, the destination is the kit's "not built yet" page.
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

}  // namespace vantry
