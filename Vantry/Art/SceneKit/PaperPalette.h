// The parchment palette of the paper and clay drawings: page, inks and the
// scenes' accents, each made once on first use and kept for the process.
#pragma once

#include "platform/ui/Color.h"

namespace vantry {

namespace PaperPalette {
const ui::Color &backdrop();       // C9C6BC, the page
const ui::Color &paleParchment();  // D6CFB8, cards and the page's glow
const ui::Color &ink();            // 241C12
const ui::Color &mutedInk();       // 6B6353
const ui::Color &faintInk();       // 9C947E
const ui::Color &paperLight();     // E9E4D0
const ui::Color &gold();           // C99A3F
const ui::Color &leafGreen();      // 7F9A5E
const ui::Color &barkBrown();      // 6B5A42
}  // namespace PaperPalette

// The palette's ink at an opacity, as the object drawings use it.
inline ui::Color inkAtOpacity(double opacity) { return PaperPalette::ink().opacity(opacity); }

// The labs' names for the same colours.
inline const ui::Color &paperPage() { return PaperPalette::backdrop(); }
inline const ui::Color &paperCard() { return PaperPalette::paleParchment(); }
inline const ui::Color &paperInk() { return PaperPalette::ink(); }
inline const ui::Color &paperInkSoft() { return PaperPalette::mutedInk(); }
inline const ui::Color &paperStone() { return PaperPalette::faintInk(); }
inline const ui::Color &paperCream() { return PaperPalette::paperLight(); }

}  // namespace vantry
