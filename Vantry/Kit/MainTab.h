// One item of the tab bar: the number it writes into the selection, its
// accessibility title, its glyph and its id (identity, accessibility
// identifier, QA tap name and tutorial anchor). An action item (Record) is
// never shown as selected.
#pragma once

#include "Kit/VTTabGlyphKind.h"

#include <QString>

namespace vantry {

struct MainTab {
  int tag = 0;
  QString title;
  VTTabGlyphKind glyph = VTTabGlyphKind::habits;
  QString id;
  bool isAction = false;
  bool operator==(const MainTab &) const = default;
};

}  // namespace vantry
