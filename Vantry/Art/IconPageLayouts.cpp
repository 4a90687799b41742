#include "IconPageLayouts.h"

#include "Art/SceneKit/ArtMath.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace vantry::icon_pages {

namespace icon_page_layouts_detail {


std::vector<QPointF> each(int n, const std::function<QPointF(int)> &point) {
  std::vector<QPointF> points;
  for (int i = 0; i < n; ++i) points.push_back(point(i));
  return points;
}

// A point on the dial of the ring and the day clock, `a` clockwise from straight up.
QPointF onDial(QSizeF size, double a) {
  const double r = 0.335 * std::min(size.width(), size.height());
  return {0.5 * size.width() + r * std::sin(a), 0.47 * size.height() - r * std::cos(a)};
}

}  // namespace icon_page_layouts_detail

using namespace icon_page_layouts_detail;

double jitter(double k, double seed) { return art::hash2(k, seed); }

std::vector<int> shelfCounts(int n) {
  if (n <= 3) return {std::max(n, 0)};
  switch (n) {
    case 4: return {2, 2};
    case 5: return {3, 2};
    case 6: return {3, 3};
    case 7: return {3, 2, 2};
    default: return {3, 3, 2};
  }
}

std::vector<double> shelfHeights(int shelves) {
  switch (shelves) {
    case 1: return {0.5};
    case 2: return {0.34, 0.66};
    default: return {0.26, 0.52, 0.78};
  }
}

double dayClockHour(long long i) {
  static constexpr double hours[] = {9, 23.5, 17, 13, 20, 21.5, 7.5};
  return i >= 0 && i < 7 ? hours[i] : 6.5;
}

std::vector<QPointF> ringLayout(QSizeF size, int n) {
  return each(n, [&](int i) { return onDial(size, 2 * std::numbers::pi * (i + 0.5) / n); });
}

std::vector<QPointF> pathLayout(QSizeF size, int n) {
  return each(n, [&](int i) {
    const double t = (i + 0.5) / n;
    return QPointF(size.width() * (0.5 + 0.26 * std::sin(2.1 * std::numbers::pi * t + 0.4)), size.height() * (0.14 + 0.72 * t));
  });
}

std::vector<QPointF> ledgerLayout(QSizeF size, int n) {
  return each(n, [&](int i) { return QPointF(0.21 * size.width(), size.height() * (0.15 + 0.72 * (i + 0.5) / n)); });
}

std::vector<QPointF> shelvesLayout(QSizeF size, int n) {
  const std::vector<int> counts = shelfCounts(n);
  const std::vector<double> heights = shelfHeights(int(counts.size()));
  std::vector<QPointF> points;
  for (size_t shelf = 0; shelf < counts.size(); ++shelf) {
    const int c = counts[shelf];
    for (int j = 0; j < c; ++j)
      points.emplace_back((j + 0.5) * size.width() / c, heights[shelf] * size.height() - 0.045 * size.height());
  }
  return points;
}

std::vector<QPointF> meadowLayout(QSizeF size, int n) {
  const int rows = (n + 1) / 2;
  return each(n, [&](int i) {
    const double x = i % 2 == 0 ? 0.3 : 0.7;
    const double y = 0.16 + 0.7 * (i / 2 + 0.5) / rows;
    return QPointF(x * size.width() + (jitter(i, 71.3) - 0.5) * 0.14 * size.width(),
                   y * size.height() + (jitter(i, 73.9) - 0.5) * 0.05 * size.height());
  });
}

std::vector<QPointF> horizonLayout(QSizeF size, int n) {
  return each(n, [&](int i) { return QPointF((i + 0.5) * size.width() / n, 0.5 * size.height() - 0.035 * size.width()); });
}

std::vector<QPointF> crescentLayout(QSizeF size, int n) {
  const double w = size.width(), h = size.height(), R = 1.12 * w;
  return each(n, [&](int i) {
    const double a = (std::numbers::pi - 0.31) + 0.62 * (i + 0.5) / n;
    const double x = std::max(1.34 * w + R * std::cos(a), 0.14 * w);
    const double y = std::min(std::max(0.5 * h + 1.55 * R * std::sin(a), 0.12 * h), 0.88 * h);
    return QPointF(x, y);
  });
}

std::vector<QPointF> dayClockLayout(QSizeF size, int n) {
  return each(n, [&](int i) { return onDial(size, dayClockHour(i) / 24 * 2 * std::numbers::pi); });
}

std::vector<QPointF> softGridLayout(QSizeF size, int n) {
  const int rows = (n + 1) / 2;
  return each(n, [&](int i) {
    const double x = i % 2 == 0 ? 0.28 : 0.72;
    return QPointF(x * size.width() + 10 * (jitter(i, 83.3) - 0.5),
                   size.height() * (0.15 + 0.72 * (i / 2 + 0.5) / rows) + 8 * (jitter(i, 85.9) - 0.5));
  });
}

std::vector<QPointF> marginLayout(QSizeF size, int n) {
  return each(n, [&](int i) { return QPointF(0.15 * size.width(), size.height() * (0.13 + 0.76 * (i + 0.5) / n)); });
}

}  // namespace vantry::icon_pages
