// The QA tool's look: one palette record in a light and a dark variant, the
// current palette every screen reads (always the light one: the system
// appearance never changes it), the background gradient, icon colours and the
// serif font roles.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/ShapeStyle.h"

#include <cstdint>

namespace shingles {

// An opaque sRGB colour from 0xRRGGBB.
ui::Color shinglesColor(std::uint32_t rgb);

struct ShinglesTheme {
  ui::Color background, backgroundTop, backgroundBottom, surface, shingleRow, surfaceRaised, separator;
  ui::Color textPrimary, textSecondary, textTertiary, icon, overlayIcon, overlayIconShadow;
  ui::Color accent, accentFill, accentSoft, onAccent, selection, selectionBorder;
  ui::Color chatMine, chatMineInk, chatAgentInk, onChatMine, onChatMineSecondary, chatTheirs, onChatTheirsSecondary;
  ui::Color success, ship, onShip, warning, danger, info, runSentro, runIterate, runSentroInk, neutral, onStatus, shadow;
  bool isLight = true;

  static const ShinglesTheme &light();
  static const ShinglesTheme &dark();
  // What all drawing reads: a copy of the light variant, never replaced.
  static const ShinglesTheme &current();
  // Light when the current palette is, else dark.
  static ui::ColorScheme colorScheme();
  // Top to bottom through backgroundTop, background, backgroundBottom, evenly spaced.
  static ui::LinearGradient backgroundGradient();

  // Shortcuts to the current palette's colours (none for backgroundBottom).
  static const ui::Color &backgroundColor() { return current().background; }
  static const ui::Color &backgroundTopColor() { return current().backgroundTop; }
  static const ui::Color &surfaceColor() { return current().surface; }
  static const ui::Color &shingleRowColor() { return current().shingleRow; }
  static const ui::Color &surfaceRaisedColor() { return current().surfaceRaised; }
  static const ui::Color &separatorColor() { return current().separator; }
  static const ui::Color &textPrimaryColor() { return current().textPrimary; }
  static const ui::Color &textSecondaryColor() { return current().textSecondary; }
  static const ui::Color &textTertiaryColor() { return current().textTertiary; }
  static const ui::Color &iconColor() { return current().icon; }
  static const ui::Color &overlayIconColor() { return current().overlayIcon; }
  static const ui::Color &overlayIconShadowColor() { return current().overlayIconShadow; }
  static const ui::Color &accentColor() { return current().accent; }
  static const ui::Color &accentFillColor() { return current().accentFill; }
  static const ui::Color &accentSoftColor() { return current().accentSoft; }
  static const ui::Color &onAccentColor() { return current().onAccent; }
  static const ui::Color &selectionColor() { return current().selection; }
  static const ui::Color &selectionBorderColor() { return current().selectionBorder; }
  static const ui::Color &chatMineColor() { return current().chatMine; }
  static const ui::Color &chatMineInkColor() { return current().chatMineInk; }
  static const ui::Color &chatAgentInkColor() { return current().chatAgentInk; }
  static const ui::Color &onChatMineColor() { return current().onChatMine; }
  static const ui::Color &onChatMineSecondaryColor() { return current().onChatMineSecondary; }
  static const ui::Color &chatTheirsColor() { return current().chatTheirs; }
  static const ui::Color &onChatTheirsSecondaryColor() { return current().onChatTheirsSecondary; }
  static const ui::Color &successColor() { return current().success; }
  static const ui::Color &shipColor() { return current().ship; }
  static const ui::Color &onShipColor() { return current().onShip; }
  static const ui::Color &warningColor() { return current().warning; }
  static const ui::Color &dangerColor() { return current().danger; }
  static const ui::Color &infoColor() { return current().info; }
  static const ui::Color &runSentroColor() { return current().runSentro; }
  static const ui::Color &runIterateColor() { return current().runIterate; }
  static const ui::Color &runSentroInkColor() { return current().runSentroInk; }
  static const ui::Color &neutralColor() { return current().neutral; }
  static const ui::Color &onStatusColor() { return current().onStatus; }
  static const ui::Color &shadowColor() { return current().shadow; }

  // Font roles. The text-style ones follow the kit's text-style sizes; `serif(size)`
  // is the one fixed size.
  static ui::Font footnoteSemibold();
  static ui::Font serifTitle2();
  static ui::Font serifHeadline();
  static ui::Font serifBody();
  static ui::Font serifSubheadline();
  static ui::Font serifTitle3();
  static ui::Font serifCallout();
  static ui::Font serif(double size);

  bool operator==(const ShinglesTheme &) const = default;
};

// Warm earth tones the tool's artwork draws with.
namespace ShinglesIconColors {
const ui::Color &sand();
const ui::Color &honey();
const ui::Color &cream();
const ui::Color &shell();
const ui::Color &linen();
const ui::Color &clay();
const ui::Color &bark();
const ui::Color &pebble();
const ui::Color &slate();
const ui::Color &soot();
}  // namespace ShinglesIconColors

}  // namespace shingles
