// Where the icon pages set their habit objects: for a page size and a habit
// count, the centre of each object in habit order. Pure; the scattered pages
// jitter by a fixed hash of the position, the same on every frame.
#pragma once

#include <QPointF>
#include <QSizeF>

#include <vector>

namespace vantry::icon_pages {

// The jitter of the scattered pages: fract(sin(127.1 k + 311.7 seed) × 43758.5453).
double jitter(double k, double seed);

// Habits per shelf, top shelf first, for n habits (at most eight are placed).
std::vector<int> shelfCounts(int n);
// The shelves' heights as fractions of the page height, for a number of shelves.
std::vector<double> shelfHeights(int shelves);

// The hour of the day the day clock gives position (or habit id) i.
double dayClockHour(long long i);

std::vector<QPointF> ringLayout(QSizeF size, int n);
std::vector<QPointF> pathLayout(QSizeF size, int n);
std::vector<QPointF> ledgerLayout(QSizeF size, int n);
std::vector<QPointF> shelvesLayout(QSizeF size, int n);
std::vector<QPointF> meadowLayout(QSizeF size, int n);
std::vector<QPointF> horizonLayout(QSizeF size, int n);
std::vector<QPointF> crescentLayout(QSizeF size, int n);
std::vector<QPointF> dayClockLayout(QSizeF size, int n);
std::vector<QPointF> softGridLayout(QSizeF size, int n);
std::vector<QPointF> marginLayout(QSizeF size, int n);

}  // namespace vantry::icon_pages
