// Symbol drawings: the name table and the glyphs drawn here. Internal.
#pragma once

#include "platform/ui/Font.h"

#include <QImage>
#include <QString>

namespace ui::symbols {

// An alpha mask of the symbol, `pixels` wide and tall, at a weight; null when unknown.
QImage mask(const QString &name, int pixels, Font::Weight weight);

}  // namespace ui::symbols
