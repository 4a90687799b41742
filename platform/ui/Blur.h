// Gaussian blur (three box passes) and colour filters over images. Internal.
#pragma once

#include "platform/ui/NodeEffect.h"

#include <QImage>

namespace ui::blur {

// Blurs a premultiplied ARGB32 image in place; sigma in pixels.
void gaussian(QImage &image, double sigma);
// Blurs an 8-bit alpha image in place.
void gaussianAlpha(QImage &alpha, double sigma);
// Applies saturation, brightness, contrast, grayscale and multiply in place.
void applyColorFilter(QImage &image, const ColorFilter &filter);

namespace blur_detail {
// The widths of the three box passes that stand for a Gaussian of sigma.
void boxesFor(double sigma, int out[3]);
}  // namespace blur_detail

}  // namespace ui::blur
