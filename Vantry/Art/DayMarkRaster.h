// Day marks (the ring and the bloom) drawn once into a raster and reused: a
// month shows dozens of them, and most days look alike from pass to pass.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

#include <QByteArray>
#include <QDataStream>

#include <functional>

namespace vantry {

using DayMarkDrawing = std::function<void(ui::GraphicsContext &, QSizeF)>;

// A canvas that draws `drawing` through a raster kept per (key, canvas size,
// scale). The key names everything the drawing depends on; the raster covers
// all the drawing touches, also what reaches past the canvas.
ui::View cachedDayMark(QByteArray key, DayMarkDrawing drawing);

// A colour as it reads in either scheme, for a raster's key.
void appendColorKey(QDataStream &out, const ui::Color &color);

// Pixels per point of the rasters under this environment: the display's
// scale, so a raster lands pixel for pixel. A host without a window reports
// 1 unless told otherwise: pictures drawn at another scale set it first.
double dayMarkRasterScale(const ui::EnvironmentValues &env);

// How many rasters were drawn so far (a still month draws none anew).
quint64 dayMarkRasterCount();

}  // namespace vantry
