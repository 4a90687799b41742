// How well a mark reads on what lies under it, measured as WCAG measures text
// contrast: (lighter + 0.05) / (darker + 0.05) of the relative luminances.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace vantry_test {

inline double relativeLuminance(const QColor &c) {
  const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the mark drawn in `box` of `image`: the box's most common
// colour is the ground, and the pixel farthest from it in luminance the mark.
// Keep the box on the mark's own ground (inside a button's disc, say).
inline double markContrast(const QImage &image, const QRect &box) {
  QHash<QRgb, int> counts;
  const QRect inside = box.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
  if (counts.isEmpty()) return 1;
  QRgb ground = counts.begin().key();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it.value() > counts.value(ground)) ground = it.key();
  double best = 1;
  for (auto it = counts.begin(); it != counts.end(); ++it)
    best = std::max(best, contrastRatio(QColor(it.key()), QColor(ground)));
  return best;
}

// The kit's back button at `frame` (points) in a picture drawn at 2x: the
// chevron against what lies under it, in a square inside the button's
// 30-point circle at the frame's leading end.
inline double backButtonContrast(const QImage &picture2x, const QRectF &frame) {
  const QPointF centre(frame.left() + 15, frame.center().y());
  return markContrast(picture2x, QRect(int((centre.x() - 9) * 2), int((centre.y() - 9) * 2), 36, 36));
}

}  // namespace vantry_test
