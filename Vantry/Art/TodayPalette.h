// The today styles' palette: eight colours the today galleries, the day-bloom
// gallery and their pages draw with. Each is made once and kept.
#pragma once

#include "platform/ui/Color.h"

namespace vantry {

const ui::Color &htGround();   // C9C6BC, the page
const ui::Color &htInk();      // 241C12, main text
const ui::Color &htInkSoft();  // 6B6353, secondary text
const ui::Color &htInkFaint(); // 9C947E, quiet text
const ui::Color &htSand();     // D6CFB8, pale fills
const ui::Color &htStone();    // 8E876F, rules and tracks
const ui::Color &htSage();     // 879C73, sage accents
const ui::Color &htAmber();    // D9A84E, amber accent

// The names the day-bloom gallery draws with: the same colours.
inline const ui::Color &todayPage() { return htGround(); }
inline const ui::Color &todayInk() { return htInk(); }
inline const ui::Color &todayMutedInk() { return htInkSoft(); }
inline const ui::Color &todayStone() { return htInkFaint(); }
inline const ui::Color &todaySage() { return htSage(); }
inline const ui::Color &todayGold() { return htAmber(); }

}  // namespace vantry
