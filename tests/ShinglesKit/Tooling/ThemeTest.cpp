// The tool's palette, pictograms and buttons.
#include "ShinglesKit/src/ShinglesGlyph.h"
#include "ShinglesKit/src/ShinglesStyle.h"
#include "ShinglesKit/src/ShinglesTheme.h"

#include "platform/ui/Button.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"
#include "tests/support/ReferenceImages.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace shingles {
namespace {

// The code that draws takes its colours from current(), so this pins which palette that is. The
// colour scheme must agree with it, or standard controls would be drawn for the other background.
TEST(ShinglesThemeTest, CurrentIsTheLightPaletteAndTheDarkOneDiffersWhereItShould) {
  EXPECT_EQ(ShinglesTheme::current(), ShinglesTheme::light());
  EXPECT_TRUE(ShinglesTheme::current().isLight);
  EXPECT_EQ(ShinglesTheme::colorScheme(), ui::ColorScheme::light);
  EXPECT_FALSE(ShinglesTheme::dark().isLight);

  // The shadow is an opaque brown in the light palette and black in the dark one.
  EXPECT_EQ(ShinglesTheme::light().shadow.components(), (ui::Color::Rgba{0x6A / 255.0, 0x52 / 255.0, 0x38 / 255.0, 1}));
  EXPECT_EQ(ShinglesTheme::dark().shadow.components(), (ui::Color::Rgba{0, 0, 0, 1}));
  // Channels are the hexadecimal bytes divided by 255, so 0xF2 is 242 / 255, about 0.949. The
  // comparison is exact, which holds because the expectation is computed by the same division.
  EXPECT_EQ(ShinglesTheme::light().background.components(), (ui::Color::Rgba{0xF2 / 255.0, 0xE2 / 255.0, 0xC9 / 255.0, 1}));
}

// The opacity is part of the palette colour, and a later opacity() scales it instead of replacing
// it: the separator's 0.24 at 0.5 gives 0.12, not 0.5.
TEST(ShinglesThemeTest, TranslucentColoursCarryTheirOpacityAndAFurtherOneMultiplies) {
  const ShinglesTheme &t = ShinglesTheme::current();
  struct Case {
    const char *name;
    ui::Color colour;
    double alpha;
  };
  for (const Case &c : {Case{"separator", t.separator, 0.24}, Case{"accentSoft", t.accentSoft, 0.12},
                        Case{"selection", t.selection, 0.16}, Case{"selectionBorder", t.selectionBorder, 0.55},
                        Case{"overlayIconShadow", t.overlayIconShadow, 0.45}, Case{"accent", t.accent, 1.0}}) {
    SCOPED_TRACE(c.name);
    // The alpha is compared with a tolerance because the products are rounded in floating point.
    EXPECT_NEAR(c.colour.components().a, c.alpha, 1e-9);
    EXPECT_NEAR(c.colour.opacity(0.5).components().a, c.alpha * 0.5, 1e-9);
  }
  // The red stays 130 / 255 in spite of the alpha of 0.24: the channels are not multiplied by the
  // opacity.
  EXPECT_EQ(t.separator.components().r, 0x82 / 255.0);
}

TEST(ShinglesThemeTest, BackgroundGradientRunsTopToBottomThroughThreeEvenStops) {
  const ui::ShapeStyle style = ShinglesTheme::backgroundGradient().style();
  const ShinglesTheme &t = ShinglesTheme::current();
  // Stops the test on a wrong count, since the lines below index the stops.
  ASSERT_EQ(style.gradient().stops.size(), 3u);
  EXPECT_EQ(style.gradient().stops[0].color, t.backgroundTop);
  EXPECT_EQ(style.gradient().stops[1].color, t.background);
  EXPECT_EQ(style.gradient().stops[2].color, t.backgroundBottom);
  // The middle colour sits at one half, so the plain background colour is reached halfway down
  // whatever the height.
  EXPECT_DOUBLE_EQ(style.gradient().stops[1].location, 0.5);
  EXPECT_EQ(style.geometry().a, ui::UnitPoint::top());
  EXPECT_EQ(style.geometry().b, ui::UnitPoint::bottom());
}

// Sizes are compared with sizeOf and not with numbers, so the roles must follow a change to the
// text styles.
TEST(ShinglesThemeTest, SerifRolesFollowTheTextStylesExceptTheFixedSize) {
  EXPECT_EQ(ShinglesTheme::serifBody().designValue(), ui::Font::Design::serif);
  EXPECT_EQ(ShinglesTheme::serifBody().pointSize(), ui::Font::sizeOf(ui::Font::TextStyle::body));
  EXPECT_EQ(ShinglesTheme::serifTitle2().pointSize(), ui::Font::sizeOf(ui::Font::TextStyle::title2));
  EXPECT_EQ(ShinglesTheme::serifHeadline().weightValue(), ui::Font::Weight::regular);
  EXPECT_EQ(ShinglesTheme::footnoteSemibold().weightValue(), ui::Font::Weight::semibold);
  // The semibold footnote is the exception among these roles: it keeps the standard design and is
  // not a serif.
  EXPECT_EQ(ShinglesTheme::footnoteSemibold().designValue(), ui::Font::Design::standard);
  EXPECT_EQ(ShinglesTheme::serif(21).pointSize(), 21);
  // A font made from a number has no text style behind it, so 21 stays 21 when the styles change.
  EXPECT_FALSE(ShinglesTheme::serif(21).textStyle().has_value());
}

// The lookup neither folds case nor trims: "Flask" and " mic" give no kind, and neither does an
// empty text.
TEST(ShinglesGlyphTest, KindsComeOnlyFromTheirExactRawValues) {
  struct Case {
    QString raw;
    std::optional<ShinglesGlyphKind> kind;
  };
  for (const Case &c : {Case{"flask", ShinglesGlyphKind::flask}, Case{"wrench", ShinglesGlyphKind::wrench},
                        Case{"mic", ShinglesGlyphKind::mic}, Case{"Flask", std::nullopt}, Case{"", std::nullopt},
                        Case{" mic", std::nullopt}}) {
    SCOPED_TRACE(c.raw.toStdString());
    EXPECT_EQ(glyph_kind::fromRawValue(c.raw), c.kind);
  }
  // Going through allCases checks that each listed kind survives the way to its raw value and
  // back, so two kinds cannot share one.
  for (ShinglesGlyphKind k : glyph_kind::allCases) EXPECT_EQ(glyph_kind::fromRawValue(glyph_kind::rawValue(k)), k);
  // The symbol's name is separate from the raw value: the flask is "science" and the wrench is
  // "build".
  EXPECT_EQ(glyph_kind::symbolName(ShinglesGlyphKind::flask), "science");
  EXPECT_EQ(glyph_kind::symbolName(ShinglesGlyphKind::wrench), "build");
}

// The scale is the shorter side divided by 24, and the spare length is split evenly. For 48 by 24
// the scale is 1 and (48 - 24) / 2 = 12 is added to the left edge at 10. For 12 by 48 the scale is
// one half and (48 - 12) / 2 = 18 is added at the top.
TEST(ShinglesGlyphTest, OutlinesFitTheShorterSideCentredAlongTheLonger) {
  // The wrench reaches nearly the whole box, so its bounds show the 24-unit box's place.
  const QRectF unit = ShinglesGlyphShape(ShinglesGlyphKind::wrench).path(QRectF(0, 0, 24, 24)).boundingRect();
  const QRectF wide = ShinglesGlyphShape(ShinglesGlyphKind::wrench).path(QRectF(10, 5, 48, 24)).boundingRect();
  EXPECT_NEAR(wide.left(), 10 + 12 + unit.left(), 1e-6);
  EXPECT_NEAR(wide.top(), 5 + unit.top(), 1e-6);
  EXPECT_NEAR(wide.width(), unit.width(), 1e-6);
  const QRectF tall = ShinglesGlyphShape(ShinglesGlyphKind::wrench).path(QRectF(0, 0, 12, 48)).boundingRect();
  EXPECT_NEAR(tall.top(), 18 + unit.top() / 2, 1e-6);
  EXPECT_NEAR(tall.height(), unit.height() / 2, 1e-6);

  // No width: every point collapses onto the centre, nothing to fill.
  const ui::Path flat = ShinglesGlyphShape(ShinglesGlyphKind::flask).path(QRectF(0, 0, 0, 30));
  // A width of 0 gives a scale of 0, and the whole height of 30 is spare, so the outline lands at
  // 30 / 2 = 15.
  EXPECT_EQ(flat.boundingRect().size(), QSizeF(0, 0));
  EXPECT_EQ(flat.boundingRect().center(), QPointF(0, 15));
}

// Capsule and stand are separate subpaths of one path. Points inside each of them, and one in the
// gap, show that both are filled and that the fill does not run together between them.
TEST(ShinglesGlyphTest, TheMicrophoneFillsBothItsCapsuleAndItsStand) {
  const ui::Path mic = glyph_kind::outline(ShinglesGlyphKind::mic);
  EXPECT_EQ(mic.qt().toSubpathPolygons().size(), 2u);
  EXPECT_TRUE(mic.contains({12, 8}));      // the capsule
  EXPECT_TRUE(mic.contains({12, 19.5}));   // the stand's foot
  EXPECT_FALSE(mic.contains({12, 15.0}));  // the gap between them
  EXPECT_FALSE(mic.contains({2, 2}));
}

// The harness offers more room than either glyph needs, so the frames show the glyphs' own sizes
// and not stretched ones.
TEST(ShinglesGlyphTest, GlyphIsSixteenPointsSquareUnlessSized) {
  ui::testing::Harness h(ui::HStack({ShinglesGlyph(ShinglesGlyphKind::mic).accessibilityIdentifier("small"),
                                     ShinglesGlyph(ShinglesGlyphKind::mic, 30).accessibilityIdentifier("large")}),
                         {200, 100});
  EXPECT_EQ(h.find("small").frame().size(), QSizeF(16, 16));
  EXPECT_EQ(h.find("large").frame().size(), QSizeF(30, 30));
}

// The scrim and the exit command write false through the binding; the dismissal belongs to
// presentedChanged. Nothing watches the binding here, so the test calls presentedChanged by hand,
// as an observer of the flag would.
TEST(ShinglesStyleTest, PanelFlagRunsTheDismissalOnlyWhenItTurnsFalse) {
  bool presented = true;
  int dismissed = 0;
  const ShinglesPanelActions actions{ui::Binding<bool>([&] { return presented; }, [&](const bool &v) { presented = v; }),
                                     [&] { ++dismissed; }};
  actions.presentedChanged(true);
  EXPECT_EQ(dismissed, 0);
  actions.scrimTapped();
  EXPECT_FALSE(presented);
  actions.presentedChanged(false);
  // One dismissal after both the tap and the change: closing by the scrim must not be counted
  // twice.
  EXPECT_EQ(dismissed, 1);
  // Set back to true, or the check after exitCommand would pass without the command doing
  // anything.
  presented = true;
  actions.exitCommand();
  EXPECT_FALSE(presented);
}

// Buttons of both kinds, enabled and not, a lower-case header, glyphs and a bottom bar.
ui::View lookSample() {
  // The action is empty because only the look of the button matters.
  const auto button = [](const char *title, bool enabled) {
    return ui::Button(QString::fromUtf8(title), [] {}).disabled(!enabled);
  };
  ui::View content = ui::VStack(ui::HorizontalAlignment::leading(), 14.0,
                                {shinglesSectionHeader(ui::Text("section header in lower case")),
                                 shinglesPrimaryButton(ui::HStack(10.0, {button("Run", true), button("Run", false)})),
                                 shinglesSecondaryButton(ui::HStack(10.0, {button("Copy", true), button("Copy", false)})),
                                 ui::HStack(12.0, {ShinglesGlyph(ShinglesGlyphKind::flask, 32),
                                                   ShinglesGlyph(ShinglesGlyphKind::wrench, 32),
                                                   ShinglesGlyph(ShinglesGlyphKind::mic, 32)}),
                                 ui::Text("Serif body").font(ShinglesTheme::serifBody())})
                         .padding(20)
                         .frameMaxWidth(ui::infinity, ui::Alignment::leading());
  // The bar comes last, after a Spacer that takes up the spare height and so pushes it to the
  // bottom edge.
  ui::View bar = shinglesBarBackground(ui::Text("Bottom bar").padding(12).frameMaxWidth(), ui::Alignment::top());
  return shinglesThemed(shinglesFullBackground(ui::VStack(0.0, {content, ui::Spacer(), bar})));
}

TEST(ShinglesStyleTest, LookMatchesItsReference) {
  // The size, the scale and the content of lookSample all go into the picture; changing one of
  // them calls for a new reference.
  ui::testing::Harness h(lookSample(), {360, 330});
  EXPECT_TRUE(matchesReference(h, "shingles-look", {.scale = 2}));
}

}  // namespace
}  // namespace shingles
