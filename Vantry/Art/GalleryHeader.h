// The header of the art galleries and labs: a title, a subtitle and rows of
// controls in one column. Every gallery keeps its own measures, fonts and
// colours, so each is a parameter here; nothing below picks one for a caller.
#pragma once

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vantry {

// One text of a header: wraps onto as many lines as it needs unless limited.
struct GalleryHeaderText {
  QString text;
  ui::Font font = ui::Font::body();
  ui::Color color = ui::Color::primary();
  std::optional<int> lineLimit{};   // none: as many lines as it needs
  double horizontalPadding = 0;     // each side, inside the column
};

// A row under the title and subtitle, with its own room above it.
struct GalleryHeaderRow {
  ui::View content;
  double topPadding = 0;
};

struct GalleryHeader : ui::Component<GalleryHeader> {
  ui::HorizontalAlignment alignment = ui::HorizontalAlignment::center();
  double spacing = 6;
  ui::EdgeInsets padding{0, 0, 0, 0};
  bool fillsWidth = true;  // as wide as the page, the column aligned inside it

  ui::View title;                      // a text, or a gallery's own lettering
  std::optional<ui::View> subtitle;
  std::vector<GalleryHeaderRow> rows;

  ui::View body() const;
};

// A header text, its lines aligned like the column.
ui::View galleryHeaderText(const GalleryHeaderText &text, ui::HorizontalAlignment alignment);

// A symbol button of a header's control row, drawn as the plain style with a
// tap feel; `enabled` false greys it out and takes no presses.
struct GalleryControlButton {
  QString systemImage;
  std::function<void()> action;
  bool enabled = true;
  QString identifier;  // kebab case
  QString label;       // what a screen reader says
};
ui::View galleryControlButton(const GalleryControlButton &button);

// The row of controls: centred vertically, the font and colour given to every
// symbol and text in it that does not set its own.
struct GalleryControlRow {
  double spacing = 14;
  std::optional<ui::Font> font{};
  std::optional<ui::Color> color{};
  ui::Views items{};
};
ui::View galleryControlRow(const GalleryControlRow &row);

// A vertical divider of the control row, `height` points high.
ui::View galleryRowDivider(double height);

}  // namespace vantry
