// The today styles' palette: eight colours the today galleries, the day-bloom
// gallery and their pages draw with. The page and its inks are the parchment
// palette's own colours; the other three are made once and kept.
#pragma once

#include "Art/SceneKit/PaperPalette.h"

#include "platform/ui/Color.h"

namespace vantry {

inline const ui::Color &htGround() { return PaperPalette::backdrop(); }        // C9C6BC, the page
inline const ui::Color &htInk() { return PaperPalette::ink(); }                // 241C12, main text
inline const ui::Color &htInkSoft() { return PaperPalette::mutedInk(); }       // 6B6353, secondary text
inline const ui::Color &htInkFaint() { return PaperPalette::faintInk(); }      // 9C947E, quiet text
inline const ui::Color &htSand() { return PaperPalette::paleParchment(); }     // D6CFB8, pale fills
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
