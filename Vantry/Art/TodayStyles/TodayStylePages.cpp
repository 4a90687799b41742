/*
 * Joins the two halves of the style list into one sorted table, built on the first call and kept,
 * so the entry pointers that todayStyleEntry() hands out stay valid afterwards. Also paints a
 * style's unchanging layer through a store of kept images, under a key mixed from what tells one
 * layer from another.
 */
#include "TodayStylePages.h"

#include "Art/SceneKit/ArtMath.h"

#include <algorithm>

namespace vantry {

const std::vector<TodayStyleEntry> &todayStyles() {
  static const std::vector<TodayStyleEntry> styles = [] {
    std::vector<TodayStyleEntry> all = todayStylesA();
    for (auto &entry : todayStylesB()) all.push_back(std::move(entry));
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return rawValue(a.style) < rawValue(b.style); });
    return all;
  }();
  return styles;
}

const TodayStyleEntry *todayStyleEntry(HabitTodayStyle style) {
  const auto &styles = todayStyles();
  auto it = std::find_if(styles.begin(), styles.end(), [style](const auto &e) { return e.style == style; });
  return it == styles.end() ? nullptr : &*it;
}

void htStaticLayer(ui::GraphicsContext &g, HabitTodayStyle style, HabitSpan span, const HabitTodayData &data,
                   const std::function<void(ui::GraphicsContext &)> &draw) {
  // The still images' keys share one space with the other galleries: a tag keeps them apart.
  std::uint64_t key = 0x7d0a7d0a7d0a7d0aull;
  // Only these three parts enter the key, and size, scale and environment are passed beside it.
  // What draw paints must not depend on other values.
  for (std::uint64_t part : {std::uint64_t(rawValue(style)), std::uint64_t(rawValue(span)), data.habitIdsKey()})
    key = (key ^ part) * 0x100000001b3ull + (key >> 29);
  const double scale = art::canvasScale(g);
  const QSizeF size = g.size();
  const QImage &image = art::stillImage(key, size, scale, g.environment(), draw);
  art::drawStill(g, image, scale, QRectF(QPointF(0, 0), size));
}

}  // namespace vantry
