// The eight habit objects of the icon pages, each filling as the habit's
// fraction of today rises, with a done mark from 0.98 on. Each draws around
// the origin of a context already moved to the object's centre, in multiples
// of the unit size s (line widths in points), and changes only copies of it.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"

#include <QRectF>

namespace vantry::icon_pages {

// Ink at 0.45 for object bodies and at 0.2 for parts not reached yet; made once.
const ui::Color &objectOutlineInk();
const ui::Color &objectPendingInk();

// How far step k (0...3) of four has filled: min(1, max(0, 4f − k)).
double stepLevel(double f, int k);

void drawWalkObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawSleepObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawExerciseObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawTechUseObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawWritingObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawReadingObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawBrushTeethObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
void drawMindfulnessObject(ui::GraphicsContext &g, double s, double f, const ui::Color &tint);
// The writing object's pencil along `body`, in a context already turned.
void drawPencil(ui::GraphicsContext &g, const QRectF &body, const ui::Color &tint, double f, double s);

// The object of a sample habit by its id: 0 walk … 6 brush teeth, 7 and any
// other id mindfulness.
using ObjectDrawing = void (*)(ui::GraphicsContext &, double, double, const ui::Color &);
ObjectDrawing objectDrawingForHabit(qint64 id);

}  // namespace vantry::icon_pages
