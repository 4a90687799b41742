/*
 * Turns packed hex numbers into the colours of two full palettes and hands them out by reference.
 * The palettes, the current one and the icon colours are function-local statics: each is built on
 * its first call and then lives until the program ends, so references to them or to their fields
 * can be kept. Drawing code goes through current(), which colorScheme() and backgroundGradient()
 * read too. Fonts are not held; a new one is built on each call.
 */
#include "ShinglesTheme.h"

namespace shingles {

// Each channel is shifted down, masked to 8 bits and divided by 255.0; an integer divisor would
// round nearly every channel to 0. For 0xDAB388 the channels are 218, 179 and 136, which give
// about 0.855, 0.702 and 0.533. Bits above the lowest 24 are masked off, so an alpha byte put
// there has no effect.
ui::Color shinglesColor(std::uint32_t rgb) {
  return ui::Color::rgb(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

namespace {

// The exact comparison with 1.0 works because the default argument is that very value; such a
// colour is returned without a call to opacity().
ui::Color themeColour(std::uint32_t rgb, double opacity = 1.0) {
  const ui::Color colour = shinglesColor(rgb);
  return opacity == 1.0 ? colour : colour.opacity(opacity);
}

ui::Color themeBlack(double opacity = 1.0) { return opacity == 1.0 ? ui::Color::black() : ui::Color::black().opacity(opacity); }

}  // namespace

// The initialisers name their fields, and C++ requires them in the order in which the struct
// declares them, so a new colour has to go in the same place here, in dark() and in the header.
const ShinglesTheme &ShinglesTheme::light() {
  static const ShinglesTheme theme{
      .background = themeColour(0xF2E2C9),
      .backgroundTop = themeColour(0xF8EBD9),
      .backgroundBottom = themeColour(0xEBD9BC),
      .surface = themeColour(0xF8EDDC),
      .shingleRow = themeColour(0xF2E2C9),
      .surfaceRaised = themeColour(0xFDF6E9),
      .separator = themeColour(0x827A6F, 0.24),
      .textPrimary = themeColour(0x1E1A15),
      .textSecondary = themeColour(0x6B6155),
      .textTertiary = themeColour(0x827A6F),
      .icon = themeColour(0x1E1A15),
      .overlayIcon = themeColour(0xFFFFFF),
      .overlayIconShadow = themeBlack(0.45),
      .accent = themeColour(0x0A4FC0),
      .accentFill = themeColour(0x0B5FD9),
      .accentSoft = themeColour(0x0A4FC0, 0.12),
      .onAccent = themeColour(0xFFFFFF),
      .selection = themeColour(0x6B6155, 0.16),
      .selectionBorder = themeColour(0x6B6155, 0.55),
      .chatMine = themeColour(0x0B5FD9),
      .chatMineInk = themeColour(0x2E5FB0),
      .chatAgentInk = themeColour(0x3D3833),
      .onChatMine = themeColour(0xFFFFFF),
      .onChatMineSecondary = themeColour(0xE3EDFD),
      .chatTheirs = themeColour(0xDCD8D0),
      .onChatTheirsSecondary = themeColour(0x5A5148),
      .success = themeColour(0x3D6B3A),
      .ship = themeColour(0x25D366),
      .onShip = themeColour(0x0C2A16),
      .warning = themeColour(0x8A5A12),
      .danger = themeColour(0x9B3826),
      .info = themeColour(0x0A4FC0),
      .runSentro = themeColour(0x25D366),
      .runIterate = themeColour(0x0A84FF),
      .runSentroInk = themeColour(0x0A8540),
      .neutral = themeColour(0x8A7358),
      .onStatus = themeColour(0xFDF7EC),
      .shadow = themeColour(0x6A5238),
      .isLight = true,
  };
  return theme;
}

// Fills the same fields as light(). The shadow is plain black here, where the light palette uses a
// brown, and isLight must stay false because colorScheme() decides by that flag alone.
const ShinglesTheme &ShinglesTheme::dark() {
  static const ShinglesTheme theme{
      .background = themeColour(0x1B1713),
      .backgroundTop = themeColour(0x231E19),
      .backgroundBottom = themeColour(0x171310),
      .surface = themeColour(0x2A2320),
      .shingleRow = themeColour(0x1B1713),
      .surfaceRaised = themeColour(0x38302A),
      .separator = themeColour(0xC7B49A, 0.14),
      .textPrimary = themeColour(0xF4E7D6),
      .textSecondary = themeColour(0xC7B49A),
      .textTertiary = themeColour(0x9C8B76),
      .icon = themeColour(0xF4E7D6),
      .overlayIcon = themeColour(0xFFFFFF),
      .overlayIconShadow = themeBlack(0.45),
      .accent = themeColour(0x7FB6FF),
      .accentFill = themeColour(0x5A9CFF),
      .accentSoft = themeColour(0x7FB6FF, 0.16),
      .onAccent = themeColour(0x14110E),
      .selection = themeColour(0xC7B49A, 0.16),
      .selectionBorder = themeColour(0xC7B49A, 0.65),
      .chatMine = themeColour(0x1E4FAE),
      .chatMineInk = themeColour(0x6B96D0),
      .chatAgentInk = themeColour(0xD9CDBD),
      .onChatMine = themeColour(0xF4E7D6),
      .onChatMineSecondary = themeColour(0xCFDCF2),
      .chatTheirs = themeColour(0x3A3631),
      .onChatTheirsSecondary = themeColour(0xC7B49A),
      .success = themeColour(0x93C08A),
      .ship = themeColour(0x3BE07A),
      .onShip = themeColour(0x0C2A16),
      .warning = themeColour(0xE0A860),
      .danger = themeColour(0xE08272),
      .info = themeColour(0x7FB6FF),
      .runSentro = themeColour(0x3BE07A),
      .runIterate = themeColour(0x3FA9FF),
      .runSentroInk = themeColour(0x5AE68E),
      .neutral = themeColour(0x9C8B76),
      .onStatus = themeColour(0x1B1713),
      .shadow = themeBlack(),
      .isLight = false,
  };
  return theme;
}

// The copy has its own address, so a palette is to be matched against light() with ==, which
// compares field by field, and not by pointer.
const ShinglesTheme &ShinglesTheme::current() {
  static const ShinglesTheme theme = light();
  return theme;
}

// current() copies the flag from light() along with the colours, so this yields the light scheme.
ui::ColorScheme ShinglesTheme::colorScheme() { return current().isLight ? ui::ColorScheme::light : ui::ColorScheme::dark; }

ui::LinearGradient ShinglesTheme::backgroundGradient() {
  const ShinglesTheme &t = current();
  return ui::LinearGradient({t.backgroundTop, t.background, t.backgroundBottom}, ui::UnitPoint::top(), ui::UnitPoint::bottom());
}

ui::Font ShinglesTheme::footnoteSemibold() { return ui::Font::footnote().weight(ui::Font::Weight::semibold); }
ui::Font ShinglesTheme::serifTitle2() { return ui::Font::system(ui::Font::TextStyle::title2, ui::Font::Design::serif); }
// The explicit regular weight replaces whatever weight the headline style brings with it.
ui::Font ShinglesTheme::serifHeadline() {
  return ui::Font::system(ui::Font::TextStyle::headline, ui::Font::Design::serif).weight(ui::Font::Weight::regular);
}
ui::Font ShinglesTheme::serifBody() { return ui::Font::system(ui::Font::TextStyle::body, ui::Font::Design::serif); }
ui::Font ShinglesTheme::serifSubheadline() {
  return ui::Font::system(ui::Font::TextStyle::subheadline, ui::Font::Design::serif);
}
ui::Font ShinglesTheme::serifTitle3() { return ui::Font::system(ui::Font::TextStyle::title3, ui::Font::Design::serif); }
ui::Font ShinglesTheme::serifCallout() { return ui::Font::system(ui::Font::TextStyle::callout, ui::Font::Design::serif); }
ui::Font ShinglesTheme::serif(double size) { return ui::Font::system(size, ui::Font::Weight::regular, ui::Font::Design::serif); }

namespace ShinglesIconColors {
// Each use defines one accessor with its own static colour, built on the first call. The names
// must match the declarations in the header, and the #undef after the list keeps the macro from
// reaching later code.
#define SHINGLES_ICON_COLOR(name, rgb)             \
  const ui::Color &name() {                        \
    static const ui::Color colour = shinglesColor(rgb); \
    return colour;                                 \
  }
// These are literals of their own, not links to a palette: bark and the light palette's shadow are
// both 0x6A5238, yet changing one leaves the other as it was.
SHINGLES_ICON_COLOR(sand, 0xDAB388)
SHINGLES_ICON_COLOR(honey, 0xE9C59B)
SHINGLES_ICON_COLOR(cream, 0xF3D8B6)
SHINGLES_ICON_COLOR(shell, 0xFBEDDC)
SHINGLES_ICON_COLOR(linen, 0xE1CEB7)
SHINGLES_ICON_COLOR(clay, 0xA88E75)
SHINGLES_ICON_COLOR(bark, 0x6A5238)
SHINGLES_ICON_COLOR(pebble, 0xAEB0B4)
SHINGLES_ICON_COLOR(slate, 0x7F888E)
SHINGLES_ICON_COLOR(soot, 0x53504A)
#undef SHINGLES_ICON_COLOR
}  // namespace ShinglesIconColors

}  // namespace shingles
