// Images turned (rotated or sheared) onto a raster image, laid over what is
// there: Qt's raster engine does this at some 2.5 ns a pixel (4 ns with an
// opacity, 5 ns smoothed), where the art turns sprites and kept petals by the
// million pixels a frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

#include <array>

namespace ui::turned_images {

// Lays `source` (a premultiplied image) over `target` (premultiplied too):
// every target pixel whose centre `toTarget` (source pixels to target pixels,
// affine) maps back inside `source` takes the source pixel under it, or when
// `smooth` the four around it weighed by distance, at `opacity` (0...1),
// within `clip` (target pixels). The image's edges are not smoothed, so it
// suits images with faint edges (below). False (nothing drawn) for formats or
// transforms it does not take.
bool draw(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip, bool smooth);

// Where an image's pixels that are not wholly clear lie: in each of eight
// directions the band of their centres, so a turned row need not sample the
// clear corners of a soft round sprite. Source pixels.
struct Footprint {
  static constexpr int kDirections = 8;
  std::array<float, kDirections> low{}, high{};
  bool clear = true;  // no pixel to draw
  bool faint = false;  // faintEdges() of the image (kept footprints only)
};
Footprint footprintOf(const QImage &image);
// An image's footprint, kept for the next images drawn, by the image's cache
// key (which changes when its pixels are written through bits() or a painter);
// measured only when its edges are faint (else `faint` is false and it covers all).
const Footprint &keptFootprint(const QImage &image);

// draw(), every row narrowed to the source's footprint: the same pixels, fewer samples.
bool draw(QImage &target, const QImage &source, const QTransform &toTarget, double opacity, const QRect &clip, bool smooth,
          const Footprint &footprint);

// Whether every pixel on the edge of `image` (premultiplied) is at most 2 of
// 255 opaque: the edge of a blurred sprite, whose unsmoothed line no one sees.
bool faintEdges(const QImage &image);

// Tests: rows eight pixels a step where the processor can (the default), or
// the portable rows; false when that choice is not to be had here.
bool useWideRowsForTesting(bool on);

}  // namespace ui::turned_images
