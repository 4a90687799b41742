// "The set, twenty ways": the sample habits' objects in one of the twenty
// styles, stepping through the styles, with the count of habits adjustable.
#include "Art/HabitGalleries.h"

#include "Art/IconGalleryScreen.h"
#include "Art/SceneKit/PaperPalette.h"
#include "Art/StylePalette.h"

#include "platform/ui/Text.h"

namespace vantry {
std::vector<QPointF> HabitObjectStylesGalleryView::styleSlotCenters(int count, QSizeF size) {
  return HabitObjectPacksGalleryView::packSlotCenters(count, size.width(), size.height());
}

void HabitObjectStylesGalleryView::drawStylePage(ui::GraphicsContext &g, QSizeF size, const ObjectStyleSpec &spec,
                                                 const std::vector<RingItem> &items, double seconds) {
  const double w = size.width(), h = size.height();
  const int count = int(items.size());
  const std::vector<QPointF> slots = styleSlotCenters(count, size);
  if (count > 0) {
    const int rows = (count + 1) / 2;
    const double o = std::min(0.74 * h / rows * 0.3, 0.115 * w);
    const ui::Font nameFont = ui::Font::system(12, ui::Font::Weight::semibold, ui::Font::Design::rounded);
    const ui::Font markFont = ui::Font::system(10, ui::Font::Weight::semibold, ui::Font::Design::rounded);
    for (const RingItem &item : items) {
      const QPointF slot = slots[std::size_t(item.index)];
      const double v = item.fraction;
      ui::GraphicsContext c = g;
      c.translateBy(slot.x(), slot.y());
      spec.render(c, styleObjectArt(int(item.habit.id), o), v, seconds);
      const double labelY = std::min(h - 40, slot.y() + 1.55 * o + 14);
      g.draw(ui::Text(item.habit.name).font(nameFont).foregroundColor(inkAtOpacity(v > 0.01 ? 0.85 : 0.5)),
             {slot.x(), labelY});
      if (const std::optional<QString> mark = statusMark(item.habit.kind, v))
        g.draw(ui::Text(*mark).font(markFont).foregroundColor(StylePalette::deepSage()), {slot.x(), labelY + 13});
    }
  }
  drawPageDateLine(g, {0.5 * w, 28}, ui::UnitPoint::center());
  drawPageTally(g, items, {0.5 * w, h - 20}, ui::UnitPoint::center());
}

ui::View HabitObjectStylesGalleryView::body(ui::Context &ctx) const {
  const ui::State<int> style = ctx.state(1);
  const ObjectStyleSpec &current = ObjectStyleSpec::withId(*style);
  IconGalleryScreen screen{.navigationTitle = QStringLiteral("The set, twenty ways"),
                           .idPrefix = QStringLiteral("styles-gallery"),
                           .entryNoun = QStringLiteral("style"),
                           .entries = int(ObjectStyleSpec::all().size()),
                           .number = current.id,
                           .title = current.title,
                           .subtitle = current.subtitle,
                           .samples = [](int count) { return PaperHabit::samples(count); },
                           .entry = style,
                           .habits = ctx.state(PaperHabit::samples(7)),
                           .transitions = ctx.state(RingTransitions{}),
                           .selected = ctx.state(std::optional<PaperHabit>{})};
  screen.page.layout = [](QSizeF size, int n) { return styleSlotCenters(n, size); };
  screen.page.render = [current](ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items,
                                 double seconds) { drawStylePage(g, size, current, items, seconds); };
  screen.page.tapReach = 110;  // the icon pages reach 95
  screen.page.identifier = QStringLiteral("styles-gallery-page");
  return iconGalleryScreen(std::move(screen));
}

}  // namespace vantry
