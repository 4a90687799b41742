// Which hand-drawn glyph a tab-bar item shows.
#pragma once

#include <QString>

#include <array>

namespace vantry {

enum class VTTabGlyphKind { habits, record, friends, account };

inline constexpr std::array<VTTabGlyphKind, 4> allTabGlyphKinds{VTTabGlyphKind::habits, VTTabGlyphKind::record,
                                                                VTTabGlyphKind::friends, VTTabGlyphKind::account};

namespace VTTabGlyphKinds {
// "habits", "record", "friends", "account".
QString rawValue(VTTabGlyphKind kind);
// The bundled sprite sheet a kind would play: "VTTabGlyph" + capitalised raw value + "Sheet".
QString sheetAssetName(VTTabGlyphKind kind);
}  // namespace VTTabGlyphKinds

}  // namespace vantry
