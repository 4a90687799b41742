// Which hand-drawn glyph a tab-bar item shows.
#pragma once

#include <array>

namespace vantry {

enum class VTTabGlyphKind { habits, record, friends, account };

inline constexpr std::array<VTTabGlyphKind, 4> allTabGlyphKinds{VTTabGlyphKind::habits, VTTabGlyphKind::record,
                                                                VTTabGlyphKind::friends, VTTabGlyphKind::account};

}  // namespace vantry
