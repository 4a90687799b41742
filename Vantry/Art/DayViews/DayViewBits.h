// Small pieces the yes/no and dial pictures repeat: the words a translation may
// change ("awake", "up " …), the rounded small font, the four hour ticks under
// a time axis and a symbol placed by its centre.
#pragma once

#include "DayArtKit.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

#include <QCoreApplication>
#include <QPointF>
#include <QString>

namespace vantry::dayart {

inline QString dayWord(const char *text) { return QCoreApplication::translate("DayViews", text); }

inline ui::Font roundedFont(double size) {
  return ui::Font::system(size, ui::Font::Weight::regular, ui::Font::Design::rounded);
}

// "12a", "6a", "12p" and "6p", each centred 10 points right of its hour on a
// w-wide axis, at height y.
inline ui::View hourTickLabels(double w, double y) {
  ui::Views ticks;
  for (int h = 0; h < 24; h += 6)
    ticks.push_back(ui::Text(hourLabel(h))
                        .font(roundedFont(9))
                        .foregroundStyle(ui::ShapeStyle::tertiary())
                        .position(h * w / 24 + 10, y));
  return ui::ZStack(std::move(ticks));
}

inline ui::View symbolAt(const QString &name, double size, const ui::Color &color, QPointF p) {
  return ui::Image::system(name).font(ui::Font::system(size)).foregroundColor(color).position(p.x(), p.y());
}

}  // namespace vantry::dayart
