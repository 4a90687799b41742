// Day marks (the ring and the bloom) drawn once into a raster and reused: a
// month shows dozens of them, and most days look alike from pass to pass.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

#include <QByteArray>

#include <functional>

namespace vantry {

using DayMarkDrawing = std::function<void(ui::GraphicsContext &, QSizeF)>;

// A canvas that draws `drawing` through a raster kept per (key, canvas size,
// scale). The key names everything the drawing depends on; the raster covers
// all the drawing touches, also what reaches past the canvas.
ui::View cachedDayMark(QByteArray key, DayMarkDrawing drawing);

// Pixels per point of the rasters under this environment: the display's
// scale, at least 2 (a host without a window reports 1, and a raster drawn
// down stays sharp where one drawn up would blur).
double dayMarkRasterScale(const ui::EnvironmentValues &env);

// How many rasters were drawn so far (a still month draws none anew).
quint64 dayMarkRasterCount();

}  // namespace vantry
