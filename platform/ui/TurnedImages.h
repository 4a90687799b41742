// Images turned (rotated or sheared) onto a raster image, laid over what is
// there: Qt's raster engine does this at some 2.5 ns a pixel (4 ns with an
// opacity, 5 ns smoothed), where the art turns sprites and kept petals by the
// million pixels a frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

namespace ui::turned_images {

// Lays `source` (a premultiplied image) over `target` (premultiplied too):
// every target pixel whose centre `toTarget` (source pixels to target pixels,
// affine) maps back inside `source` takes the source pixel under it, or when
// `smooth` the four around it weighed by distance, at `opacity` (0...1),
// within `clip` (target pixels). The image's edges are not smoothed, so it
// suits images with faint edges (below). False (nothing drawn) for formats or
// transforms it does not take.
bool draw(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip, bool smooth);

// Whether every pixel on the edge of `image` (premultiplied) is at most 2 of
// 255 opaque: the edge of a blurred sprite, whose unsmoothed line no one sees.
bool faintEdges(const QImage &image);

// Tests: rows eight pixels a step where the processor can (the default), or
// the portable rows; false when that choice is not to be had here.
bool useWideRowsForTesting(bool on);

}  // namespace ui::turned_images
