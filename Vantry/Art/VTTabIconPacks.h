// Ten alternative families of the four tab glyphs, for the design gallery:
// the live glyphs, eight vector packs drawn on the tab glyph canvas, and
// system symbols. Every drawing is in the unit square (x right, y down).
#pragma once

#include "Kit/VTTabGlyph.h"

#include "platform/ui/Font.h"
#include "platform/ui/Path.h"
#include "platform/ui/View.h"

#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <variant>
#include <vector>

namespace vantry {

// How a pack draws one kind.
struct TabPackSymbol {
  QString name;
  ui::Font::Weight weight = ui::Font::Weight::regular;
};
struct TabPackSheet {};  // the live tab glyph
using TabPackArt = std::variant<TabPackSymbol, VTGlyphDrawing, TabPackSheet>;

struct VTTabIconPack {
  QString id;
  QString name;
  QString blurb;
  bool shaded = false;
  std::function<TabPackArt(VTTabGlyphKind)> art;

  struct TabTitle {
    VTTabGlyphKind kind;
    QString title;
  };
  // The tabs of every bar, in order; a tab's position is its index here.
  static const std::vector<TabTitle> &tabTitles();
  static const std::vector<VTTabIconPack> &all();

  // A closed pointed leaf from p0 to p1, `width` its half-thickness at the middle.
  static ui::Path leaf(QPointF p0, QPointF p1, double width);
  static std::vector<ui::Path> gardenPetals();
  static std::vector<ui::Path> gardenStems();
  static std::vector<ui::Path> tileGrid();
  // Nine rows of nine cells per kind, "#" filled.
  static const std::map<VTTabGlyphKind, std::array<const char *, 9>> &pixelRows();

  static VTGlyphDrawing gardenDrawing(VTTabGlyphKind kind, double lineWidth);
  static VTGlyphDrawing duotoneDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing cutPaperDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing knockoutDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing civicDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing shingleDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing bauhausDrawing(VTTabGlyphKind kind);
  static VTGlyphDrawing pixelDrawing(VTTabGlyphKind kind);
};

// One kind of one pack, `size` points square.
struct VTTabPackGlyph : ui::Component<VTTabPackGlyph> {
  VTTabPackGlyph(VTTabIconPack pack, VTTabGlyphKind kind, bool isSelected, double size)
      : pack(std::move(pack)), kind(kind), isSelected(isSelected), size(size) {}
  VTTabIconPack pack;
  VTTabGlyphKind kind;
  bool isSelected = false;
  double size = 25;

  ui::View body() const;
};

}  // namespace vantry
