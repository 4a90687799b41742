// "The set, twenty ways": the sample habits' objects in one of the twenty
// styles, stepping through the styles, with the count of habits adjustable.
#include "Art/ArtGalleries.h"

#include "Art/GalleryHeader.h"
#include "Art/IconPageScaffold.h"
#include "Art/PaperHabitDetailPage.h"
#include "Art/PaperPalette.h"
#include "Art/StylePalette.h"

#include "platform/ui/Accessibility.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Navigation.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/Stack.h"
#include "platform/ui/Text.h"

namespace vantry {
namespace object_styles_gallery {

constexpr double kTapReach = 110;

ui::View pager(int current) {
  ui::Views capsules;
  for (const ObjectStyleSpec &spec : ObjectStyleSpec::all()) {
    const bool on = spec.id == current;
    capsules.push_back(ui::Capsule().fill(inkAtOpacity(on ? 0.65 : 0.18)).frame(on ? 10 : 3, 3));
  }
  return ui::HStack(ui::VerticalAlignment::center(), 2.0, std::move(capsules))
      .animation(ui::Animation::spring(0.3, 1), current)
      .accessibilityElement(ui::AccessibilityChildren::ignore)
      .accessibilityIdentifier(QStringLiteral("styles-gallery-pager"))
      .accessibilityValue(QStringLiteral("%1 of %2").arg(current).arg(ObjectStyleSpec::all().size()));
}

}  // namespace object_styles_gallery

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
  using namespace object_styles_gallery;
  auto habits = ctx.state(PaperHabit::samples(7));
  auto transitions = ctx.state(RingTransitions{});
  auto selected = ctx.state(std::optional<PaperHabit>{});
  auto style = ctx.state(1);
  const ObjectStyleSpec &current = ObjectStyleSpec::withId(*style);
  const int count = int(habits->size());
  const int styles = int(ObjectStyleSpec::all().size());
  const auto resize = [habits](int n) { habits = resizeSampleHabits(*habits, n); };
  const auto applyFraction = [habits, transitions](qint64 id, double fraction) {
    std::vector<PaperHabit> list = *habits;
    RingTransitions changes = *transitions;
    applyHabitFraction(list, changes, id, fraction, platform::Date::now());
    transitions = changes;
    habits = list;
  };

  GalleryHeader header;
  header.spacing = 5;
  header.padding = ui::EdgeInsets(10, 0, 6, 0);
  header.title = ui::Text(QString::asprintf("%02d · ", current.id) + current.title.toUpper())
                     .font(ui::Font::system(13, ui::Font::Weight::semibold, ui::Font::Design::rounded))
                     .tracking(1.8)
                     .foregroundColor(inkAtOpacity(0.85))
                     .accessibilityIdentifier(QStringLiteral("styles-gallery-title"));
  header.subtitle = ui::Text(current.subtitle)
                        .font(ui::Font::system(11, ui::Font::Weight::regular, ui::Font::Design::rounded))
                        .foregroundColor(PaperPalette::mutedInk())
                        .accessibilityIdentifier(QStringLiteral("styles-gallery-subtitle"));
  header.rows.push_back(
      {galleryControlRow(
           {14, ui::Font::system(11, ui::Font::Weight::semibold), PaperPalette::mutedInk(),
            {
                galleryControlButton({"minus", [=] { resize(count - 1); }, count >= 4, "styles-gallery-fewer",
                                      "Fewer habits"}),
                ui::Text(QStringLiteral("%1 habits").arg(count))
                    .font(ui::Font::system(11, ui::Font::Weight::medium, ui::Font::Design::rounded))
                    .foregroundColor(PaperPalette::faintInk())
                    .accessibilityIdentifier(QStringLiteral("styles-gallery-count")),
                galleryControlButton({"plus", [=] { resize(count + 1); }, count < 8, "styles-gallery-more",
                                      "More habits"}),
                galleryRowDivider(12),
                galleryControlButton({"chevron.left", [style] { style = std::max(*style - 1, 1); }, *style >= 2,
                                      "styles-gallery-previous", "Previous style"}),
                galleryControlButton({"chevron.right", [style, styles] { style = std::min(*style + 1, styles); },
                                      *style < styles, "styles-gallery-next", "Next style"}),
            }}),
       0});
  header.rows.push_back({pager(*style), 2});

  IconPageScaffold page;
  page.layout = [](QSizeF size, int n) { return styleSlotCenters(n, size); };
  page.render = [current](ui::GraphicsContext &g, QSizeF size, const std::vector<RingItem> &items, double seconds) {
    drawStylePage(g, size, current, items, seconds);
  };
  page.tapReach = kTapReach;
  page.habits = *habits;
  page.transitions = *transitions;
  page.selected = selected.binding();

  return ui::VStack(ui::HorizontalAlignment::center(), 0.0, {header, ui::View(page)
                                                                    .accessibilityElement(ui::AccessibilityChildren::contain)
                                                                    .accessibilityIdentifier(QStringLiteral("styles-gallery-page"))
                                                                    .frameMax()})
      .background(ui::View(PaperPalette::backdrop()).ignoresSafeArea())
      .navigationTitle(QStringLiteral("The set, twenty ways"))
      .navigationDestination(ui::isPresent(selected.binding()), [selected, habits, applyFraction] {
        const qint64 id = selected->has_value() ? (*selected)->id : 0;
        return ui::View(PaperHabitDetailPage{{}, id, habits.binding(), applyFraction});
      });
}

}  // namespace vantry
