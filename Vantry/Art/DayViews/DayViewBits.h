// Small pieces the yes/no and dial pictures repeat: the words a translation may
// change ("awake", "up " …), the rounded small font, the four hour ticks under
// a time axis and a symbol placed by its centre.
#pragma once

#include "DayArtKit.h"

#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/Shapes.h"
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

// A figure in mid-stride, about `size` points high: the platform's
// "figure.walk" draws a standing figure, so the pictures draw their own.
inline ui::View walkingFigure(double size, const ui::Color &color) {
  auto at = [size](double x, double y) { return QPointF(x * size, y * size); };
  ui::Path limbs;
  limbs.addLines({at(0.53, 0.27), at(0.45, 0.6)});
  limbs.addLines({at(0.45, 0.6), at(0.6, 0.78), at(0.62, 0.97)});
  limbs.addLines({at(0.45, 0.6), at(0.35, 0.8), at(0.2, 0.94)});
  limbs.addLines({at(0.3, 0.5), at(0.5, 0.33), at(0.72, 0.5)});
  ui::Path head;
  head.addEllipse(QRectF(at(0.45, 0.02), QSizeF(0.2 * size, 0.2 * size)));
  return ui::ZStack({
             ui::PathShape(limbs).stroke(color, ui::StrokeStyle{.lineWidth = 0.12 * size, .cap = ui::LineCap::round,
                                                                .join = ui::LineJoin::round}),
             ui::PathShape(head).fill(color),
         })
      .frame(size, size);
}

}  // namespace vantry::dayart
