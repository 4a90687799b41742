// The colours and the signed-in id the friend chat's pages share.
#pragma once

#include "Kit/ColorHex.h"

#include "platform/core/UserDefaults.h"
#include "platform/ui/Color.h"

#include <optional>

namespace vantry::friend_chat {

inline ui::Color ink() { return colorFromHex(u"241C12"); }
inline ui::Color secondaryInk() { return colorFromHex(u"3C3C43").opacity(0.6); }
inline ui::Color cardFill() { return colorFromHex(u"D6CFB8"); }
inline ui::Color pageBackground() { return colorFromHex(u"C9C6BC"); }

// "user_id" of the standard defaults, read afresh; none when absent or empty.
inline std::optional<QString> signedInUserId() {
  auto id = platform::UserDefaults::standard().string(QStringLiteral("user_id"));
  if (!id || id->isEmpty()) return std::nullopt;
  return id;
}

}  // namespace vantry::friend_chat
