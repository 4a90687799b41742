// "The packs": one pack at a time on the slot page, the header naming it, its
// controls changing the habit count and the pack.
#include "ArtGalleries.h"

#include "IconGalleryScreen.h"
#include "PaperPalette.h"

#include "platform/ui/Text.h"

#include <algorithm>

namespace vantry {

namespace packs_gallery_detail {

ui::Font rounded(double size, ui::Font::Weight weight) {
  return ui::Font::system(size, weight, ui::Font::Design::rounded);
}

}  // namespace packs_gallery_detail

std::vector<PaperHabit> HabitObjectPacksGalleryView::packSamples(int count) {
  std::vector<PaperHabit> list = PaperHabit::samples(count);
  for (PaperHabit &h : list) h.fraction = h.fraction >= 0.75 ? 1.0 : 0.0;
  return list;
}

std::vector<QPointF> HabitObjectPacksGalleryView::packSlotCenters(int count, double width, double height) {
  std::vector<QPointF> centres;
  if (count <= 0) return centres;
  const int rows = (count + 1) / 2;
  for (int i = 0; i < count; ++i) {
    const int r = i / 2;
    centres.push_back({(i % 2 == 0 ? 0.28 : 0.72) * width, (0.14 + 0.74 * (r + 0.5) / rows) * height});
  }
  return centres;
}

const ObjectPackSpec &HabitObjectPacksGalleryView::packWithId(int id) {
  const auto &all = ObjectPackSpec::all();
  const auto it = std::find_if(all.begin(), all.end(), [id](const ObjectPackSpec &p) { return p.id == id; });
  return it == all.end() ? all.front() : *it;
}

void HabitObjectPacksGalleryView::drawPage(ui::GraphicsContext &g, QSizeF size, const ObjectPackSpec &pack,
                                           const std::vector<RingItem> &items, double seconds) {
  using namespace packs_gallery_detail;
  const double W = size.width(), H = size.height();
  const int n = int(items.size());
  if (n > 0) {
    const int rows = (n + 1) / 2;
    const double s = std::min(0.74 * H / rows * 0.27, 0.105 * W);
    const std::vector<QPointF> slots = packSlotCenters(n, W, H);
    for (const RingItem &item : items) {
      const QPointF slot = slots[std::size_t(item.index)];
      const double v = item.fraction;
      const int object = int(item.habit.id);
      ui::GraphicsContext at = g;
      at.translateBy(slot.x(), slot.y());
      if (v < 0.985) {
        ui::GraphicsContext c = at;
        c.opacity *= 1 - v;
        pack.style.plain(c, object, pack.variant, s, seconds);
      }
      if (v > 0.015) {
        ui::GraphicsContext c = at;
        c.opacity *= v;
        c.scaleBy(0.9 + 0.1 * v, 0.9 + 0.1 * v);
        pack.style.done(c, object, pack.variant, s, seconds);
      }
      g.draw(ui::Text(item.habit.name)
                 .font(rounded(12, ui::Font::Weight::semibold))
                 .foregroundColor(PaperPalette::ink().opacity(v > 0.5 ? 0.85 : 0.5)),
             {slot.x(), slot.y() + 1.85 * s + 12});
    }
  }
  drawPageDateLine(g, {0.5 * W, 28}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.5 * W, H - 20}, ui::UnitPoint::center());
}

ui::View HabitObjectPacksGalleryView::body(ui::Context &ctx) const {
  const ui::State<int> pack = ctx.state(1);
  const ObjectPackSpec &spec = packWithId(*pack);
  IconGalleryScreen screen{.navigationTitle = QStringLiteral("The packs"),
                           .idPrefix = QStringLiteral("packs"),
                           .entryNoun = QStringLiteral("pack"),
                           .entries = int(ObjectPackSpec::all().size()),
                           .number = spec.id,
                           .title = spec.title,
                           .subtitle = spec.subtitle,
                           .samples = packSamples,
                           .entry = pack,
                           .habits = ctx.state(packSamples(7)),
                           .transitions = ctx.state(RingTransitions{}),
                           .selected = ctx.state(std::optional<PaperHabit>{})};
  screen.page.layout = [](QSizeF size, int n) { return packSlotCenters(n, size.width(), size.height()); };
  screen.page.render = [spec](ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items,
                              double seconds) { drawPage(g, size, spec, items, seconds); };
  screen.page.tapReach = 110;
  screen.page.identifier = QStringLiteral("packs-page");
  return iconGalleryScreen(std::move(screen));
}

}  // namespace vantry
