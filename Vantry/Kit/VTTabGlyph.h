// The tab bar's glyphs. Record, Friends and Account are small vector drawings
// in the unit square painted by VTGlyphCanvas; Habits plays the app icon's
// sprout from a 24-frame sheet on every tap. Ink when the tab is not selected,
// three greens when it is, and a springy pop on every tap.
#pragma once

#include "Kit/VTTabGlyphKind.h"

#include "platform/core/Date.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Context.h"
#include "platform/ui/Path.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/View.h"

#include <QImage>

#include <optional>
#include <vector>

namespace vantry {

// A glyph as paths in the unit square (x right, y down).
struct VTGlyphDrawing {
  std::vector<ui::Path> fills{};    // filled with the even-odd rule
  std::vector<ui::Path> strokes{};  // outlined
  double lineWidth = 0.07;        // a fraction of the glyph's side
  double fillOpacity = 1;         // 1: the fills take the outlines' ink
  bool knockout = false;          // the fills are punched out of a filled rounded square
};

// Paints a drawing in the centred square of whatever frame it is given.
struct VTGlyphCanvas : ui::Component<VTGlyphCanvas> {
  VTGlyphCanvas(VTGlyphDrawing drawing, std::vector<ui::Color> tint, bool shaded)
      : drawing(std::move(drawing)), tint(std::move(tint)), shaded(shaded) {}
  VTGlyphDrawing drawing;
  std::vector<ui::Color> tint;
  bool shaded = false;

  // The tint a drawing is shaded with: one colour, when shaded, fades to 0.55 of its opacity.
  static std::vector<ui::Color> shadingColors(const std::vector<ui::Color> &tint, bool shaded);
  // Clear for no colour, solid for one, else the even gradient over the glyph's diagonal.
  static ui::ShapeStyle shading(const std::vector<ui::Color> &colors, const QRectF &square);
  static void render(ui::GraphicsContext &g, QSizeF size, const VTGlyphDrawing &drawing,
                     const std::vector<ui::Color> &tint, bool shaded);

  ui::View body() const;
};

struct VTTabGlyph : ui::Component<VTTabGlyph> {
  VTTabGlyphKind kind = VTTabGlyphKind::habits;
  bool isSelected = false;
  long long pingCount = 0;  // raised by the caller on every tap
  double size = 25;

  // Habits: 24 frames over 0.6 s, 40 a second, back to frame 0 at the end.
  static constexpr int habitsFrameCount = 24;
  static constexpr double habitsPlaySeconds = 0.6;
  static constexpr double selectionSeconds = 0.22;

  // #241C12 at 0.45.
  static const ui::Color &unselectedInk();
  // #6BA04B, #3D6C44, #194333.
  static const std::vector<ui::Color> &selectedPalette();
  static std::vector<ui::Color> tintColors(bool isSelected);
  // For symbol images: the selected palette along the glyph's diagonal, or the ink.
  static ui::ShapeStyle symbolStyle(bool isSelected);

  static const VTGlyphDrawing &recordDrawing();
  // The live drawing of record, friends and account (habits has none: it plays its sheet).
  static VTGlyphDrawing drawing(VTTabGlyphKind kind);

  // A frame of a kind's sheet (clamped into range), or none when the kind has no sheet.
  static std::optional<QImage> sheetFrame(VTTabGlyphKind kind, int index);
  // The habits frame shown at `date` of a play started at `playStartedAt`.
  static int playFrame(std::optional<platform::Date> playStartedAt, platform::Date date);

  ui::View body(ui::Context &ctx) const;
};

}  // namespace vantry
