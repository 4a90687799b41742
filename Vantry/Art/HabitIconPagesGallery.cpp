// "The objects": one icon page at a time on the slot page, the header naming
// it, its controls changing the habit count and the page.
#include "Art/HabitGalleries.h"

#include "IconGalleryScreen.h"
#include "IconPages.h"

namespace vantry {

ui::View HabitIconPagesGalleryView::body(ui::Context &ctx) const {
  const ui::State<int> page = ctx.state(1);
  const icon_pages::IconPageSpec &spec = icon_pages::iconPageSpec(*page);
  IconGalleryScreen screen{.navigationTitle = QStringLiteral("The objects"),
                           .idPrefix = QStringLiteral("icon-pages"),
                           .entryNoun = QStringLiteral("page"),
                           .entries = int(icon_pages::iconPageSpecs().size()),
                           .number = spec.id,
                           .title = spec.title,
                           .subtitle = spec.subtitle,
                           .samples = [](int count) { return PaperHabit::samples(count); },
                           .entry = page,
                           .habits = ctx.state(PaperHabit::samples(7)),
                           .transitions = ctx.state(RingTransitions{}),
                           .selected = ctx.state(std::optional<PaperHabit>{})};
  screen.page.layout = spec.layout;
  screen.page.render = spec.render;
  screen.page.tapReach = 95;
  screen.page.identifier = QStringLiteral("icon-pages-page");
  screen.numberedTitle = false;
  return iconGalleryScreen(std::move(screen));
}

}  // namespace vantry
