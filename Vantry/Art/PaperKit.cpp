#include "PaperKit.h"

#include "ArtMath.h"
#include "PaperPalette.h"

#include "platform/ui/Shapes.h"
#include "platform/ui/ShapeStyle.h"
#include "platform/ui/Stack.h"

#include <QPainter>
#include <QRadialGradient>

namespace vantry {

ui::View PaperBackground::body() const {
  // The paper never moves: painted once per size, then copied.
  return art::StillDrawing{{},
                           0x9A9E7B6CULL,
                           [](QPainter &p, QSizeF size) {
                             const QRectF all({0, 0}, size);
                             const ui::Color::Rgba page = PaperPalette::backdrop().components();
                             const ui::Color::Rgba pale = PaperPalette::paleParchment().components();
                             p.fillRect(all, QColor::fromRgbF(float(page.r), float(page.g), float(page.b)));
                             const QPointF c(0.5 * size.width(), 0.45 * size.height());
                             QRadialGradient glow(c, 340, c, 20);
                             glow.setColorAt(0, QColor::fromRgbF(float(pale.r), float(pale.g), float(pale.b), 0.5f));
                             glow.setColorAt(1, QColor::fromRgbF(float(pale.r), float(pale.g), float(pale.b), 0));
                             p.fillRect(all, glow);
                           },
                           true}
      .ignoresSafeArea();
}

ui::View RoundTapCatcher::body() const {
  return ui::View(ui::Color::clear())
      .contentShape(ui::Rectangle())
      .onTapGestureAt(1, onTap);
}

}  // namespace vantry
