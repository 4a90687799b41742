// Painting a whole window for a window driver (the window itself, benchmarks).
#pragma once

class QColor;
class QPainter;

namespace ui {

class Host;

// Clears the painter's device with `clear`, then paints the host. A page whose
// first drawing is an opaque colour over the whole window is the clear itself,
// drawn once instead of twice; the picture is the same.
void renderCleared(Host &host, QPainter &painter, const QColor &clear);

}  // namespace ui
